#include "document/EditCommands.h"

#include "desktop/Desktop.h"
#include "longwork/LongWork.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "writing/TextConversion.h"

#include <QPointer>

// A document whose long edit is waited for takes no other change meanwhile: the edit would
// find its text moved and be dropped.
static bool changeable(Editor &editor, frmNotePad *document)
{
    return document && !editor.Services().Work().Held(document);
}

void EditCut(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!changeable(editor, document))
        return;
    editor.Services().ClipboardSetText(document->Text1->SelText());
    document->Text1->setSelText(QString());
}

void EditCopy(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!document)
        return;
    editor.Services().ClipboardSetText(document->Text1->SelText());
}

void EditPaste(Editor &editor)
{
    frmNotePad *document = editor.ActiveDocument();
    if (!changeable(editor, document))
        return;
    document->Text1->setSelText(document->Text1->WithTypedBreaks(editor.Services().ClipboardGetText()));
}

void EditDelete(frmNotePad &document)
{
    TextArea *area = document.Text1;
    const QString text = area->Text();
    const int start = area->SelStart();
    if (text.size() == start)
        return; // the caret is at the end and nothing is selected
    if (area->SelLength() == 0) {
        int length = 1;
        const QChar first = text.at(start);
        const QChar next = start + 1 < text.size() ? text.at(start + 1) : QChar();
        // A line break goes as a whole. A carriage return alone is one character, so is only
        // itself: taking the character after it too would delete text the user did not ask for.
        // Neither is half of a character made of a surrogate pair left behind.
        if ((first == QLatin1Char('\r') && next == QLatin1Char('\n'))
            || (first.isHighSurrogate() && next.isLowSurrogate()))
            length = 2;
        // Without selecting it first, so that an undo gives back the bare caret.
        area->ReplaceRange(start, start + length, QString());
        return;
    }
    area->setSelText(QString());
}

void EditSelectAll(frmNotePad &document)
{
    document.Text1->setSelStart(0);
    document.Text1->setSelLength(document.Text1->TextLength());
}

QString GeneralDateTime(const QDateTime &moment)
{
    // Numeric fields only: QDateTime::toString does not localise them.
    return moment.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

void EditInsertTime(frmNotePad &document, const QDateTime &now)
{
    document.Text1->setSelText(GeneralDateTime(now));
}

void ChooseLineBreak(frmNotePad &document, TextArea::LineBreak kind)
{
    document.Text1->ConvertBreaks(kind);
}

void DoubleClickPaste(Editor &editor, frmNotePad &document)
{
    if (!changeable(editor, &document))
        return;
    // Collapse the word the double-click selected to its start, then insert in front of it.
    document.Text1->setSelLength(0);
    document.Text1->setSelText(document.Text1->WithTypedBreaks(editor.Services().ClipboardGetText()));
}

void EditConvert(Editor &editor, frmNotePad &document, TextConversion conversion)
{
    LongWork &work = editor.Services().Work();
    if (work.Held(&document))
        return;
    TextArea *area = document.Text1;
    if (area->SelLength() == 0)
        return;
    const int start = area->SelStart();
    const quint64 revision = area->Revision();
    const QPointer<frmNotePad> held(&document);
    struct Converted {
        QString before;
        QString after;
    };
    // A long selection is converted on a thread of its own while the document takes no keys;
    // ｷｬﾝｾﾙ leaves it untouched.
    std::optional<Converted> converted = work.RunOnWorker<Converted>(
        QStringLiteral("変換しています..."),
        [before = area->SelText(), conversion](WorkProgress &progress) mutable {
            Converted done;
            done.after = ConvertText(before, conversion, &progress);
            done.before = std::move(before);
            return done;
        },
        &document);
    if (!converted || !held || area->Revision() != revision)
        return;
    const QString &before = converted->before;
    const QString &after = converted->after;
    if (after == before)
        return;
    // As one known piece: the model then need not read back what the text box made of it.
    auto change = std::make_shared<TextChange>();
    change->Add(start, before, after);
    area->ApplyChange(std::move(change));
    area->setSelStart(start);
    area->setSelLength(after.size());
}
