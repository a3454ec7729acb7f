/*
 * Draws a status field character by character from a cache of laid-out QStaticText pieces, one per
 * UTF-16 code unit. The cache is filled lazily by glyph and cleared on a font or style change.
 * Text containing surrogates or non-spacing marks falls back to the normal QLabel painting. FitTo
 * fixes the widget's size, so a new text never changes the layout.
 */
#include "statusbar/StatusField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

StatusField::StatusField(const QString &purpose, QWidget *parent)
    : StatusLabel(purpose, parent)
{
    // With an opaque paint event Qt does not clear the background first, so each paint path below
    // fills the whole rect itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusField::FitTo(const QString &longest)
{
    const QFontMetrics metrics(font());
    // Eight pixels are added to the width of the longest text as margin; the height stays the
    // label's hinted height.
    setFixedSize(metrics.horizontalAdvance(longest) + 8, sizeHint().height());
}

const StatusField::Glyph &StatusField::glyph(QChar c)
{
    auto it = m_glyphs.find(c.unicode());
    if (it == m_glyphs.end()) {
        Glyph g;
        g.text = QStaticText(QString(c));
        g.text.setTextFormat(Qt::PlainText);
        g.text.prepare(QTransform(), font());
        g.advance = QFontMetricsF(font()).horizontalAdvance(c);
        it = m_glyphs.insert(c.unicode(), g);
    }
    return *it;
}

void StatusField::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    for (QChar c : shown) {
        // One surrogate or combining mark anywhere sends the whole text through QLabel, because
        // drawing it piece by piece would split or misplace it.
        if (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing) {
            // Characters that only make sense with their neighbours: lay the text out whole.
            QPainter(this).fillRect(rect(), palette().brush(backgroundRole()));
            QLabel::paintEvent(event);
            return;
        }
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    // The text's line height is centred vertically in the contents rect.
    QPointF at(area.left(), area.top() + (area.height() - metrics.height()) / 2);
    for (QChar c : shown) {
        const Glyph &g = glyph(c);
        painter.drawStaticText(at, g.text);
        // Each character advances by its own width, so no kerning is applied between neighbouring
        // characters.
        at.rx() += g.advance;
    }
}

void StatusField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_glyphs.clear();
    StatusLabel::changeEvent(event);
}
