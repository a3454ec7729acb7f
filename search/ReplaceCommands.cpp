#include "search/ReplaceCommands.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "search/FindStep.h"
#include "search/ReplaceAll.h"
#include "search/SearchCommands.h"
#include "search/frmReplace.h"
#include "state/RunState.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

void notFound(Editor &editor)
{
    editor.Services().MessageBox(QStringLiteral("文字列 \"") + editor.State().Search.FindText
                                    + QStringLiteral("\" が見つかりません。"),
                                MsgStyle::Plain, Desktop::ApplicationTitle());
}

} // namespace

void ReplaceCommand(Editor &editor)
{
    if (!editor.ActiveDocument())
        return;
    SearchSettings &search = editor.State().Search;
    frmReplace dialog(editor);
    dialog.Text1->setText(search.FindText);
    dialog.chkCase->setChecked(search.FindMatchCase != 0);
    search.FindRestart = true;
    editor.Services().ShowModal(dialog);
}

void ReplaceNext(Editor &editor, const QString &replacement)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    SearchSettings &search = editor.State().Search;
    TextArea *area = document->Text1;
    const QString selected = area->SelText();
    const bool isMatch = !search.FindText.isEmpty()
        && (search.FindMatchCase != 0 ? selected == search.FindText
                                      : FoldCase(selected) == FoldCase(search.FindText));
    if (isMatch) {
        area->setSelText(replacement);
        // The next search starts right after the new text, even when that is empty and the
        // caret still sits where the match began.
        search.FindRestart = true;
    }
    FindNext(editor, 1);
}

int ReplaceAll(Editor &editor, const QString &replacement)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return 0;
    SearchSettings &search = editor.State().Search;
    TextArea *area = document->Text1;
    ReplaceAllResult result;
    {
        // Let go of the text before changing it, so that the text area can bring its own copy
        // up to date in place.
        const QString text = area->Text();
        if (search.FindMatchCase != 0) {
            result = ReplaceAllIn(text, text, search.FindText, replacement);
        } else {
            // A pattern with kana or kanji in it needs no folded copy of the whole text; any
            // other is compared with one made for this command alone and let go after it.
            const QString pattern = FoldCase(search.FindText);
            std::optional<ReplaceAllResult> caseless = ReplaceAllCaselessIn(text, pattern, replacement);
            result = caseless ? std::move(*caseless) : ReplaceAllIn(text, FoldCase(text), pattern, replacement);
        }
    }
    if (result.count == 0) {
        notFound(editor);
        return 0;
    }
    // One change of the text box, kept as its pieces: the undo step costs what it changes.
    area->ApplyChange(std::move(result.change));
    area->ensureCursorVisible();
    search.LastFoundStart = area->SelStart();
    search.FindRestart = true;
    document->SetStatusNote(QStringLiteral("%1 個の文字列を置換しました").arg(result.count));
    return result.count;
}

std::optional<int> ParseLineNumber(const QString &answer, int lineCount)
{
    // Full-width digits, as a Japanese input method types them, count as digits.
    const QString plain = answer.normalized(QString::NormalizationForm_KC).trimmed();
    if (plain.isEmpty() || plain.size() > 10)
        return std::nullopt;
    for (const QChar c : plain) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 line = plain.toLongLong();
    if (line < 1 || line > lineCount)
        return std::nullopt;
    return static_cast<int>(line);
}

void GoToLineCommand(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    TextArea *area = document->Text1;
    const int lines = area->LineCount();
    const QString range = QStringLiteral("行番号 (1 - %1):").arg(lines);
    const std::optional<QString> answer = editor.Services().InputBox(
        range, QString::number(area->LineOfPosition(area->SelStart())), QStringLiteral("行へ移動"));
    if (!answer)
        return;
    const std::optional<int> line = ParseLineNumber(*answer, lines);
    if (!line) {
        editor.Services().MessageBox(QStringLiteral("行番号は 1 から %1 までの数で指定してください。").arg(lines),
                                    MsgStyle::Plain, Desktop::ApplicationTitle());
        return;
    }
    area->setSelStart(area->LineStart(*line));
    area->centerCursor();
}
