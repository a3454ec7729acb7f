// The marks of what cannot be seen, drawn over the text box when the user asks for them: a
// full-width space as a light □ of its width, a tab as a light », the end of each line that has a
// break as a light ↵. Only the view changes; the text, the selection and what is copied do not.

#include "document/TextArea.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The ↵ of one size and colour, drawn once and then copied: stroking its path on every line at
// every paint cost more than all the rest of the marks.
struct BreakMark {
    QPixmap picture;
    QPointF origin; // where the line's end and middle fall in the picture
    qreal ascent = -1;
    QColor colour;
    qreal ratio = 0;
};

const BreakMark &breakMark(qreal ascent, const QPen &pen, qreal ratio)
{
    static BreakMark mark;
    if (mark.ascent == ascent && mark.colour == pen.color() && mark.ratio == ratio)
        return mark;
    const qreal h = ascent * 0.3;
    const QSizeF size(2 * h + 4, 2.1 * h + 4);
    QPixmap picture((size * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    const qreal x = 2;
    const qreal cy = h + 2;
    QPainterPath arrow;
    arrow.moveTo(x + 2 * h, cy - h);
    arrow.lineTo(x + 2 * h, cy + h * 0.5);
    arrow.lineTo(x, cy + h * 0.5);
    arrow.moveTo(x + h * 0.6, cy - h * 0.1);
    arrow.lineTo(x, cy + h * 0.5);
    arrow.lineTo(x + h * 0.6, cy + h * 1.1);
    painter.drawPath(arrow);
    painter.end();
    mark = BreakMark{picture, QPointF(x, cy), ascent, pen.color(), ratio};
    return mark;
}

} // namespace

void TextArea::SetShowMarks(bool on)
{
    if (on == m_showMarks)
        return;
    m_showMarks = on;
    viewport()->update();
}

void TextArea::paintMarks(QPainter &painter, const QRect &exposed)
{
    // The palette's colour for hints: light on a light theme and on a dark one alike.
    QColor colour = palette().color(QPalette::PlaceholderText);
    QPen pen(colour);
    pen.setWidthF(1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Down from the first line shown, each block's box below the one before, as the text box
    // paints them: asking each block for its place would walk from the top every time.
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        offset.ry() += box.height();
        if (box.top() > exposed.bottom())
            break;
        if (!block.isVisible() || box.bottom() < exposed.top())
            continue;
        const QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const QPointF origin = box.topLeft() + layout->position();
        const QString text = block.text();
        const QChar *s = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c != 0x3000 && c != u'\t')
                continue;
            const QTextLine line = layout->lineForTextPosition(static_cast<int>(i));
            if (!line.isValid())
                continue;
            const qreal x1 = line.cursorToX(static_cast<int>(i));
            const qreal x2 = line.cursorToX(static_cast<int>(i + 1));
            const QRectF cell(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
            if (c == 0x3000) {
                // The square of the ideographic space: its width, inset a little, centred on the line.
                const qreal side = std::min(cell.width(), line.ascent()) - 3;
                if (side > 1)
                    painter.drawRect(QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side));
            } else {
                // » at the start of the tab's space.
                const qreal h = line.ascent() * 0.25;
                const qreal cy = cell.center().y();
                QPainterPath chevrons;
                for (qreal dx : {0.0, h}) {
                    const qreal x = cell.left() + 2 + dx;
                    chevrons.moveTo(x, cy - h);
                    chevrons.lineTo(x + h, cy);
                    chevrons.lineTo(x, cy + h);
                }
                painter.drawPath(chevrons);
            }
        }
        if (!block.next().isValid())
            continue; // the last line has no break
        // ↵ after the last character of the block's last line.
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        const qreal x = origin.x() + last.naturalTextRect().right() + 3;
        const qreal cy = origin.y() + last.y() + last.height() / 2;
        const BreakMark &mark = breakMark(last.ascent(), pen, painter.device()->devicePixelRatioF());
        painter.drawPixmap(QPointF(x, cy) - mark.origin, mark.picture);
    }
}
