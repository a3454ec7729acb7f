#include "statusbar/DocumentStatusBar.h"

#include "encoding/TextEncoding.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "statusbar/StatusField.h"

#include <QLabel>

DocumentStatusBar::DocumentStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setAccessibleName(QStringLiteral("ｽﾃｰﾀｽﾊﾞｰ"));
    setSizeGripEnabled(false);
    auto label = [](QLabel *l, const char *name, const QString &accessible) {
        l->setObjectName(QString::fromLatin1(name));
        l->setAccessibleName(accessible);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Note = label(new QLabel(this), "StatusNote", QStringLiteral("置換の結果"));
    auto *position = new StatusField(this);
    Position = label(position, "StatusPosition", QStringLiteral("カーソル位置"));
    Encoding = label(new QLabel(this), "StatusEncoding", QStringLiteral("文字コード"));
    Breaks = label(new QLabel(this), "StatusBreaks", QStringLiteral("改行コード"));
    // The longest position a text of this editor can have, so the bar does not jump while typing.
    position->FitTo(PositionText(9999999, 9999999));
    addWidget(Note, 1);
    addPermanentWidget(Position);
    addPermanentWidget(Encoding);
    addPermanentWidget(Breaks);
}

QString DocumentStatusBar::BreaksText(const frmNotePad &document)
{
    const std::optional<TextArea::LineBreak> breaks = document.Text1->Breaks();
    if (!breaks)
        return QStringLiteral("混在");
    switch (*breaks) {
    case TextArea::LineBreak::Lf:
        return QStringLiteral("LF");
    case TextArea::LineBreak::Cr:
        return QStringLiteral("CR");
    case TextArea::LineBreak::CrLf:
        break;
    }
    return QStringLiteral("CR+LF");
}

QString DocumentStatusBar::PositionText(int line, int column)
{
    return QStringLiteral("行 %1, 桁 %2").arg(line).arg(column);
}

void DocumentStatusBar::Follow(frmNotePad *document)
{
    if (document == followed() && document)
        return;
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_document = document;
    m_watched = document;
    if (document) {
        m_connections << connect(document->Text1, &QPlainTextEdit::cursorPositionChanged, this,
                                 &DocumentStatusBar::showPosition);
        m_connections << connect(document, &frmNotePad::StatusNoteChanged, this, &DocumentStatusBar::showNote);
        m_connections << connect(document->Text1, &TextArea::Change, this, &DocumentStatusBar::showBreaks);
        m_connections << connect(document->Text1, &TextArea::BreaksChanged, this, &DocumentStatusBar::showBreaks);
        m_connections << connect(document, &frmNotePad::EncodingChanged, this,
                                 [this](TextEncoding encoding) { SetEncoding(EncodingCaption(encoding)); });
        SetEncoding(EncodingCaption(document->Encoding()));
    } else {
        SetEncoding(QString());
    }
    showPosition();
    showNote();
    showBreaks();
}

void DocumentStatusBar::SetEncoding(const QString &caption)
{
    Encoding->setText(caption);
}

void DocumentStatusBar::showEvent(QShowEvent *event)
{
    // Nothing was followed while hidden.
    showPosition();
    showNote();
    showBreaks();
    QStatusBar::showEvent(event);
}

void DocumentStatusBar::showPosition()
{
    if (isHidden())
        return;
    QString text;
    if (frmNotePad *document = followed()) {
        const TextArea::LineColumn at = document->Text1->CaretLineColumn();
        text = PositionText(at.line, at.column);
    }
    // Setting the same text again would still lay the bar out anew.
    if (text != Position->text())
        Position->setText(text);
}

void DocumentStatusBar::showNote()
{
    if (isHidden())
        return;
    frmNotePad *document = followed();
    const QString note = document ? document->StatusNote() : QString();
    if (note != Note->text())
        Note->setText(note);
}

void DocumentStatusBar::showBreaks()
{
    if (isHidden())
        return;
    frmNotePad *document = followed();
    const QString text = document ? BreaksText(*document) : QString();
    if (text != Breaks->text())
        Breaks->setText(text);
}
