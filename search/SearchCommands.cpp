#include "search/SearchCommands.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/SearchMatch.h"
#include "search/frmFind.h"

#include <QCheckBox>
#include <QLineEdit>

bool FindNext(Editor &editor, std::optional<int> direction)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return false;
    TextArea *area = document->Text1;
    SearchSettings &search = editor.State().Search;

    // The text area's own copy of its text, kept up to date from each edit; ignoring case folds
    // it a stretch at a time as it is scanned, so no second copy is kept beside it.
    const QString subject = area->Text();
    SearchSettings settings = search;
    if (direction)
        settings.FindDirection = static_cast<qint16>(*direction);
    const SearchOutcome outcome = SearchStep(subject, area->SelStart(), settings);
    if (!outcome.error.isEmpty()) {
        // A bad pattern: said, and nothing moves.
        editor.Services().MessageBox(outcome.error, MsgStyle::Plain, Desktop::ApplicationTitle());
        return false;
    }
    if (outcome.match) {
        area->setSelStart(static_cast<int>(outcome.match->start));
        area->setSelLength(static_cast<int>(outcome.match->length));
        if (outcome.wrapped)
            document->SetStatusNote(settings.FindDirection == 1 ? QStringLiteral("先頭から検索しました")
                                                                : QStringLiteral("末尾から検索しました"));
    } else {
        editor.Services().MessageBox(QStringLiteral("文字列 \"") + search.FindText + QStringLiteral("\" が見つかりません。"),
                                    MsgStyle::Plain, Desktop::ApplicationTitle());
    }
    search.LastFoundStart = area->SelStart();
    search.FindRestart = false;
    return outcome.match.has_value();
}

void FindCommand(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    SearchSettings &search = editor.State().Search;

    frmFind dialog(search, editor.Services().DialogParent()); // its load handler runs here
    QObject::connect(&dialog, &frmFind::FindRequested, &dialog, [&editor] { FindNext(editor); });
    const QString selected = document->Text1->SelText();
    dialog.Text1->setText(selected.isEmpty() ? search.FindText : selected);
    search.FindRestart = true;
    if (search.FindMatchCase != 0)
        dialog.chkCase->setChecked(true);
    editor.Services().ShowModal(dialog);
}

void FindNextCommand(Editor &editor)
{
    if (!editor.ActiveDocument())
        return;
    if (editor.State().Search.FindText.isEmpty())
        FindCommand(editor);
    else
        FindNext(editor);
}
