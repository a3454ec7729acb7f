#include "search/SearchCommands.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "search/FindStep.h"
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
    const std::optional<qsizetype> found = FindStep(subject, area->SelStart(), settings);
    if (found) {
        area->setSelStart(static_cast<int>(*found));
        area->setSelLength(static_cast<int>(search.FindText.size()));
    } else {
        editor.Services().MessageBox(QStringLiteral("文字列 \"") + search.FindText + QStringLiteral("\" が見つかりません。"),
                                    MsgStyle::Plain, Desktop::ApplicationTitle());
    }
    search.LastFoundStart = area->SelStart();
    search.FindRestart = false;
    return found.has_value();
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
