#include "document/TextArea.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

void TextArea::SetMatchHighlight(MatchFinder finder)
{
    m_matchFinder = std::move(finder);
    viewport()->update();
}

void TextArea::paintMatches(QPainter &painter, const QRect &exposed)
{
    // The selection colour made see-through: readable over the text in light and dark themes.
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(90);
    QPen edge(palette().color(QPalette::Highlight));
    edge.setWidth(1);
    painter.setPen(edge);
    painter.setBrush(fill);

    // Only the lines shown are searched, so the cost follows the window, not the text.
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
        m_matchFinder(text, [&](qsizetype start, qsizetype length) {
            // A match may run over a wrap: one box on each line it touches.
            const qsizetype end = start + std::max<qsizetype>(length, 1);
            for (qsizetype at = start; at < std::min(end, text.size() + 1);) {
                const QTextLine line = layout->lineForTextPosition(static_cast<int>(at));
                if (!line.isValid())
                    break;
                const qsizetype lineEnd = std::min<qsizetype>(end, line.textStart() + line.textLength());
                const qreal x1 = line.cursorToX(static_cast<int>(at));
                const qreal x2 = length == 0 ? x1 + 2 : line.cursorToX(static_cast<int>(std::max(lineEnd, at + 1)));
                painter.drawRect(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height()));
                at = std::max(lineEnd, at + 1);
            }
        });
    }
}
