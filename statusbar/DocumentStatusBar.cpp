/*
 * Builds the frame's status bar out of six labels and fills them from whichever document Follow
 * was last given. Follow swaps the signal connections over to the new document and then refreshes
 * every field. Each show method renders one field from followed() and does nothing while the bar
 * is hidden; showEvent catches up when the bar appears. The two sized fields are fixed to their
 * widest possible text, so changing values never move the bar's layout.
 */
#include "statusbar/DocumentStatusBar.h"

#include "encoding/TextEncoding.h"
#include "document/TextArea.h"
#include "document/Document.h"
#include "document/frmNotePad.h"
#include "statusbar/StatusField.h"
#include "statusbar/StatusLabel.h"
#include "vertical/ManuscriptCount.h"

#include <QLocale>

DocumentStatusBar::DocumentStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setAccessibleName(QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ"));
    setSizeGripEnabled(false);
    auto named = [](StatusLabel *l, const char *name) {
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Note = named(new StatusLabel(QStringLiteral("置換の結果"), this), "StatusNote");
    auto *position = new StatusField(QStringLiteral("カーソル位置"), this);
    Position = named(position, "StatusPosition");
    Encoding = named(new StatusLabel(QStringLiteral("文字コード"), this), "StatusEncoding");
    auto *count = new StatusField(QStringLiteral("文字数"), this);
    Count = named(count, "StatusCount");
    // Sized to the widest count, "選択 9,999,999 / 9,999,999".
    count->FitTo(CountText(9999999, 9999999, true));
    Breaks = named(new StatusLabel(QStringLiteral("改行コード"), this), "StatusBreaks");
    auto *manuscript = new StatusField(QStringLiteral("原稿用紙の枚数"), this);
    Manuscript = named(manuscript, "StatusManuscript");
    // The qint64 cast makes the multiplication 64-bit, so the product of the large sheet count and
    // the lines per sheet is computed without int overflow.
    manuscript->FitTo(ManuscriptPaper::Text(99999999 * qint64(ManuscriptPaper::kLinesPerSheet) + 19));
    // The longest position a text of this editor can have, so the bar does not jump while typing.
    position->FitTo(PositionText(9999999, 9999999));
    // Note takes the spare width on the left. The permanent widgets sit at the right and are not
    // hidden by QStatusBar temporary messages.
    addWidget(Note, 1);
    addPermanentWidget(Position);
    addPermanentWidget(Count);
    addPermanentWidget(Manuscript);
    addPermanentWidget(Encoding);
    addPermanentWidget(Breaks);
}

QString DocumentStatusBar::BreaksText(const frmNotePad &document)
{
    const std::optional<TextArea::LineBreak> breaks = document.Text1->Breaks();
    // An empty optional means the text mixes kinds of break.
    if (!breaks)
        return QStringLiteral("混在");
    switch (*breaks) {
    case TextArea::LineBreak::Lf:
        return QStringLiteral("LF");
    case TextArea::LineBreak::Cr:
        return QStringLiteral("CR");
    // Every other kind falls through to "CR+LF".
    default:
        break;
    }
    return QStringLiteral("CR+LF");
}

QString DocumentStatusBar::PositionText(int line, int column)
{
    return QStringLiteral("行 %1, 桁 %2").arg(line).arg(column);
}

QString DocumentStatusBar::CountText(qsizetype selected, qsizetype total, bool selection)
{
    // Grouped in threes with a comma, whatever the machine's locale; made once, as this runs at
    // every key.
    static const QLocale grouped(QLocale::English);
    if (selection)
        return QStringLiteral("選択 %1 / %2").arg(grouped.toString(selected), grouped.toString(total));
    return QStringLiteral("文字数 %1").arg(grouped.toString(total));
}

void DocumentStatusBar::Follow(frmNotePad *document)
{
    // Following the same live document again keeps its connections. Passing nullptr again still
    // runs through and blanks every field.
    if (document == followed() && document)
        return;
    // The old document's connections are dropped first, so its signals can no longer write into
    // the bar.
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_document = document;
    // m_watched is a QPointer, so it becomes null once the document is destroyed, and followed()
    // then returns nullptr instead of a dangling pointer.
    m_watched = document;
    if (document) {
        m_connections << connect(document->Text1, &QPlainTextEdit::cursorPositionChanged, this,
                                 &DocumentStatusBar::showPosition);
        m_connections << connect(document, &frmNotePad::StatusNoteChanged, this, &DocumentStatusBar::showNote);
        m_connections << connect(document->Text1, &TextArea::Change, this, &DocumentStatusBar::showCount);
        m_connections << connect(document->Text1, &QPlainTextEdit::selectionChanged, this, &DocumentStatusBar::showCount);
        m_connections << connect(document->Text1, &TextArea::Change, this, &DocumentStatusBar::showBreaks);
        m_connections << connect(document->Text1, &TextArea::Change, this, &DocumentStatusBar::showManuscript);
        m_connections << connect(document->Text1, &TextArea::BreaksChanged, this, &DocumentStatusBar::showBreaks);
        m_connections << connect(&document->Doc(), &Document::EncodingChanged, this,
                                 [this](TextEncoding encoding) { SetEncoding(EncodingCaption(encoding)); });
        SetEncoding(EncodingCaption(document->Doc().Encoding()));
    } else {
        SetEncoding(QString());
    }
    // Refreshes every field at once rather than waiting for the new document's first signal.
    showPosition();
    showNote();
    showCount();
    showBreaks();
    showManuscript();
}

void DocumentStatusBar::SetEncoding(const QString &caption)
{
    Encoding->Show(caption);
}

void DocumentStatusBar::showEvent(QShowEvent *event)
{
    // Nothing was followed while hidden.
    showPosition();
    showNote();
    showCount();
    showBreaks();
    showManuscript();
    QStatusBar::showEvent(event);
}

void DocumentStatusBar::showPosition()
{
    // A hidden bar is brought up to date by showEvent, so skipping here loses nothing.
    if (isHidden())
        return;
    QString text;
    if (frmNotePad *document = followed()) {
        const TextArea::LineColumn at = document->Text1->CaretLineColumn();
        text = PositionText(at.line, at.column);
    }
    // Setting the same text again would still lay the bar out anew.
    Position->Show(text);
}

void DocumentStatusBar::showNote()
{
    if (isHidden())
        return;
    frmNotePad *document = followed();
    const QString note = document ? document->StatusNote() : QString();
    Note->Show(note);
}

void DocumentStatusBar::showCount()
{
    if (isHidden())
        return;
    QString text;
    if (frmNotePad *document = followed()) {
        TextArea *area = document->Text1;
        const QTextCursor c = area->textCursor();
        const qsizetype total = area->CharacterCount();
        if (c.hasSelection()) {
            const int start = c.selectionStart();
            const int end = c.selectionEnd();
            // The last counted selection is reused only for the same text area at the same
            // revision; any other revision forces a full recount.
            CountedSelection &last = m_counted;
            const bool sameText = last.document == area && last.revision == area->Revision();
            // Only the end moved. Example: last selection 10 to 50 counted 40, new end 60, so the
            // count adds the characters between 50 and 60. With a new end of 45, the characters
            // between 45 and 50 are subtracted.
            if (sameText && start == last.start && end != last.end) {
                last.count += end > last.end ? area->CharacterCountBetween(last.end, end)
                                             : -area->CharacterCountBetween(end, last.end);
            } else if (sameText && end == last.end && start != last.start) {
                last.count += start < last.start ? area->CharacterCountBetween(start, last.start)
                                                 : -area->CharacterCountBetween(last.start, start);
            } else if (!(sameText && start == last.start && end == last.end)) {
                last.count = area->CharacterCountBetween(start, end);
            }
            // Records this selection, with its revision, as the base for the next incremental
            // count.
            last = CountedSelection{area, area->Revision(), start, end, last.count};
            text = CountText(last.count, total, true);
        } else {
            text = CountText(0, total, false);
        }
    }
    Count->Show(text);
}

void DocumentStatusBar::showBreaks()
{
    if (isHidden())
        return;
    frmNotePad *document = followed();
    Breaks->Show(document ? BreaksText(*document) : QString());
}

void DocumentStatusBar::showManuscript()
{
    // The manuscript count is also skipped while its own field is hidden.
    if (isHidden() || Manuscript->isHidden())
        return;
    frmNotePad *document = followed();
    // The counter is made with the first look and follows the document's changes from then on.
    Manuscript->Show(document ? ManuscriptPaper::Text(ManuscriptCounter::Of(document->Text1->document())->Lines())
                              : QString());
}
