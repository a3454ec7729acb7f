#include "search/ReplaceCommands.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "desktop/Desktop.h"
#include "longwork/LongWork.h"
#include "document/Editor.h"
#include "search/FindStep.h"
#include "search/ReplaceAll.h"
#include "search/SearchMatch.h"
#include "search/SearchCommands.h"
#include "search/frmReplace.h"
#include "state/RunState.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

namespace {

void notFound(Editor &editor)
{
    editor.Services().MessageBox(QStringLiteral("文字列 \"") + editor.State().Search.FindText
                                    + QStringLiteral("\" が見つかりません。"),
                                MsgStyle::Plain, Desktop::ApplicationTitle());
}

// With 正規表現 on: a bad pattern, or a replacement naming a group the pattern lacks, is said
// before anything changes. True when the command may go on.
bool patternAccepted(Editor &editor, const QString &replacement)
{
    const SearchSettings &search = editor.State().Search;
    if (!search.Regex)
        return true;
    QString fault = PatternError(search.FindText);
    if (fault.isEmpty())
        fault = CheckReplacement(search.FindText, replacement);
    if (fault.isEmpty())
        return true;
    editor.Services().MessageBox(fault, MsgStyle::Plain, Desktop::ApplicationTitle());
    return false;
}

} // namespace

void ReplaceCommand(Editor &editor)
{
    if (!editor.ActiveDocument())
        return;
    SearchSettings &search = editor.State().Search;
    frmReplace dialog(search, editor.Services().DialogParent());
    QObject::connect(&dialog, &frmReplace::FindNextRequested, &dialog, [&editor] { FindNext(editor, 1); });
    QObject::connect(&dialog, &frmReplace::ReplaceRequested, &dialog,
                     [&editor](const QString &replacement) { ReplaceNext(editor, replacement); });
    QObject::connect(&dialog, &frmReplace::ReplaceAllRequested, &dialog,
                     [&editor](const QString &replacement) { ReplaceAll(editor, replacement); });
    QObject::connect(&dialog, &frmReplace::ReplaceAllDocumentsRequested, &dialog,
                     [&editor](const QString &replacement) { ReplaceAllDocuments(editor, replacement); });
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
    // The Replace dialog still takes keys while a Replace All in this document is waited for.
    if (editor.Services().Work().Held(document))
        return;
    SearchSettings &search = editor.State().Search;
    TextArea *area = document->Text1;
    if (!patternAccepted(editor, replacement))
        return;
    const QString selected = area->SelText();
    QString newText = replacement;
    bool isMatch = false;
    if (FoldsOrPattern(search)) {
        // The selection is a match when a fresh search from its start finds exactly it.
        SearchSettings fresh = search;
        fresh.FindDirection = 1;
        fresh.FindRestart = true;
        fresh.Wrap = false;
        const QString text = area->Text();
        const SearchOutcome at = SearchStep(text, area->SelStart(), fresh);
        isMatch = !search.FindText.isEmpty() && at.match && at.match->start == area->SelStart()
            && at.match->length == selected.size();
        if (isMatch)
            newText = ExpandReplacement(text, *at.match, replacement, search.Regex);
    } else {
        isMatch = !search.FindText.isEmpty()
            && (search.FindMatchCase != 0 ? selected == search.FindText
                                          : FoldCase(selected) == FoldCase(search.FindText));
    }
    if (isMatch) {
        area->setSelText(newText);
        // The next search starts right after the new text, even when that is empty and the
        // caret still sits where the match began.
        search.FindRestart = true;
    }
    FindNext(editor, 1);
}

namespace {

// Replace All in one document; -1 when nothing was applied (cancelled, closed, changed meanwhile
// or held by other work), otherwise the count, 0 for no match.
int replaceAllIn(Editor &editor, frmNotePad *document, const QString &replacement)
{
    LongWork &work = editor.Services().Work();
    // The dialog's button again while the first is waited for: that one is still to be applied.
    if (work.Held(document))
        return -1;
    SearchSettings &search = editor.State().Search;
    TextArea *area = document->Text1;
    const SearchSettings settings = search;
    const bool choices = FoldsOrPattern(search);
    const QString pattern = search.FindMatchCase != 0 ? search.FindText : FoldCase(search.FindText);
    const bool matchCase = search.FindMatchCase != 0;
    const quint64 revision = area->Revision();
    const QPointer<frmNotePad> held(document);
    // The matches are looked for on a thread of their own, over the text as it is now (a shared
    // copy); the document takes no keys meanwhile, and ｷｬﾝｾﾙ leaves it untouched.
    std::optional<ReplaceAllResult> found = work.RunOnWorker<ReplaceAllResult>(
        QStringLiteral("置換しています..."),
        [text = area->Text(), pattern, replacement, matchCase, choices, settings](WorkProgress &progress) mutable {
            // Let go of the text before the result is handed back, so that the text box can
            // bring its own copy up to date in place.
            const QString subject = std::move(text);
            if (choices)
                return ReplaceAllMatching(subject, settings, replacement, &progress);
            if (matchCase)
                return ReplaceAllIn(subject, subject, pattern, replacement, &progress);
            // A pattern with kana or kanji in it needs no folded copy of the whole text; any
            // other is compared with one made for this command alone and let go after it.
            std::optional<ReplaceAllResult> caseless = ReplaceAllCaselessIn(subject, pattern, replacement, &progress);
            return caseless ? std::move(*caseless) : ReplaceAllIn(subject, FoldCase(subject), pattern, replacement, &progress);
        },
        document);
    // Cancelled, the document closed, or its text changed after all: nothing is applied.
    if (!found || !held || area->Revision() != revision)
        return -1;
    ReplaceAllResult &result = *found;
    if (result.count == 0)
        return 0;
    // One change of the text box, kept as its pieces: the undo step costs what it changes.
    area->ApplyChange(std::move(result.change));
    area->ensureCursorVisible();
    if (document == editor.ActiveDocument()) {
        search.LastFoundStart = area->SelStart();
        search.FindRestart = true;
    }
    return result.count;
}

} // namespace

int ReplaceAll(Editor &editor, const QString &replacement)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document || editor.Services().Work().Held(document) || !patternAccepted(editor, replacement))
        return 0;
    const QPointer<frmNotePad> held(document);
    const int count = replaceAllIn(editor, document, replacement);
    if (count == 0)
        notFound(editor);
    if (count <= 0 || !held)
        return 0;
    document->SetStatusNote(QStringLiteral("%1 個の文字列を置換しました").arg(count));
    return count;
}

int ReplaceAllDocuments(Editor &editor, const QString &replacement)
{
    frmNotePad *active = editor.ActiveDocument();
    if (!active || !patternAccepted(editor, replacement))
        return 0;
    int total = 0;
    int documents = 0;
    QStringList leftAlone;
    for (const QPointer<frmNotePad> document : editor.OpenDocuments()) {
        if (!document)
            continue;
        if (editor.Services().Work().Held(document)) {
            leftAlone << document->windowTitle();
            continue;
        }
        const int count = replaceAllIn(editor, document, replacement);
        if (count > 0) {
            total += count;
            ++documents;
        }
    }
    if (total == 0 && leftAlone.isEmpty()) {
        notFound(editor);
        return 0;
    }
    QString note = QStringLiteral("%1 個の文書で %2 個の文字列を置換しました").arg(documents).arg(total);
    if (!leftAlone.isEmpty())
        note += QStringLiteral("（処理中の %1 は置換していません）").arg(leftAlone.join(QStringLiteral("、")));
    if (frmNotePad *now = editor.ActiveDocument())
        now->SetStatusNote(note);
    return total;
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
