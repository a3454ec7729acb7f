/*
 * Computes where the cells and columns of a vertical page lie, and draws one page of a
 * VerticalLayout with a QPainter. The constructor derives the cell size, the column pitch and the
 * grid's origin from the body size, the em and the style. Its Geometry is what the layout is built
 * with, so the layout and the drawing agree on cells per column and columns per page. Paint asks
 * the layout for one page's Placed characters and maps each one to a box with CellBox. It picks a
 * way of drawing from the character's Turn and glyph, and can record one Drawn entry per
 * character, spaces included.
 */
#include "vertical/VerticalPage.h"

#include "vertical/VerticalGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The gap between columns, in ems.
constexpr qreal kLetterGap = 0.75;
// With 1.3 cells of width per column, 20 manuscript columns need 26 cells of width.
constexpr qreal kManuscriptGap = 0.3;

} // namespace

VerticalPage::VerticalPage(QSizeF body, qreal em, VerticalLayout::Style style)
    : m_style(style)
    , m_body(body)
{
    if (style == VerticalLayout::Style::Manuscript) {
        // The cell is the largest size that fits both ways: a 500 x 700 body gives min(700 / 21,
        // 500 / 26) = 19.23, and so a pitch of 25.
        m_geometry = VerticalLayout::ManuscriptGeometry();
        const int cells = m_geometry.cellsPerColumn;
        const int columns = m_geometry.columnsPerPage;
        // One cell more in height for the marks that hang.
        m_cell = std::min(body.height() / (cells + 1), body.width() / (columns * (1 + kManuscriptGap)));
        m_pitch = m_cell * (1 + kManuscriptGap);
    } else {
        // A letter's cell is the em, at least 1. For em 10.5 on a 500 x 700 body the pitch is
        // 18.375. Cells per column are floor(700 / 10.5) - 1 = 65, the spare cell taking a hanging
        // mark. Columns are floor(489.5 / 18.375) + 1 = 27, since the last column needs only a
        // cell, not a pitch. Both counts are at least 1.
        m_cell = std::max<qreal>(em, 1);
        m_pitch = m_cell * (1 + kLetterGap);
        m_geometry.cellsPerColumn = std::max(1, int(std::floor(body.height() / m_cell)) - 1);
        m_geometry.columnsPerPage = std::max(1, int(std::floor((body.width() - m_cell) / m_pitch)) + 1);
    }
    // The grid is centred across the body. In the letter example it is 26 x 18.375 + 10.5 = 488.25
    // wide and starts 5.875 in; in the manuscript example it is 494.23 wide and starts 2.885 in. A
    // letter's m_top stays 0.
    const qreal used = (m_geometry.columnsPerPage - 1) * m_pitch + m_cell;
    m_left = (body.width() - used) / 2;
    // The manuscript grid sits in the middle of the sheet, as on printed paper.
    if (style == VerticalLayout::Style::Manuscript)
        m_top = std::max<qreal>(0, (body.height() - m_geometry.cellsPerColumn * m_cell) / 2);
}

// Columns count from the right, so column 0 of 27 lies at m_left plus 26 pitches. cell and extent
// may be fractional, so a box can start or end inside a grid cell.
QRectF VerticalPage::CellBox(int column, double cell, double extent) const
{
    const qreal x = m_left + (m_geometry.columnsPerPage - 1 - column) * m_pitch;
    return QRectF(x, m_top + cell * m_cell, m_cell, extent * m_cell);
}

void VerticalPage::Paint(QPainter &painter, QPointF origin, const QString &text, const VerticalLayout &layout,
                         int page, const QFont &font, VerticalGlyphs &glyphs, QList<Drawn> *drawn,
                         bool keepText) const
{
    using Turn = VerticalLayout::Turn;
    painter.save();
    painter.translate(origin);
    // The grid is drawn before the text, with a pen a fortieth of a cell wide; save and restore
    // keep that pen and the empty brush away from the text.
    if (m_style == VerticalLayout::Style::Manuscript) {
        // The grid as on printed manuscript paper.
        painter.save();
        painter.setPen(QPen(QColor(0x4f, 0x8a, 0x5b), m_cell / 40));
        painter.setBrush(Qt::NoBrush);
        for (int column = 0; column < m_geometry.columnsPerPage; ++column)
            for (int cell = 0; cell < m_geometry.cellsPerColumn; ++cell)
                painter.drawRect(CellBox(column, cell));
        painter.restore();
    }
    // The text is drawn at the cell's size rounded to whole pixels, at least 1. The metrics are
    // taken for the painter's device so that the widths measured match what is drawn.
    QFont small = font;
    small.setPixelSize(std::max(1, int(std::lround(m_cell))));
    const QFontMetricsF metrics(small, painter.device());
    painter.setFont(small);
    painter.setPen(Qt::black);

    const std::vector<VerticalLayout::Placed> placed = layout.Page(page);
    // Scales the glyph set's em-box descent into the cell: with a cell of 10.5, an em of 1000 and
    // a descent of 120, the baseline lies 10.5 - 1.26 = 9.24 below the cell's top.
    const qreal baselineInCell = m_cell - glyphs.EmBoxDescent() * (m_cell / std::max<qreal>(glyphs.Em(), 1));
    auto drawGlyph = [&](quint32 index, QPointF at) {
        QGlyphRun run;
        run.setRawFont(glyphs.Raw());
        run.setGlyphIndexes({index});
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(at, run);
    };
    for (int i = 0; i < int(placed.size()); ++i) {
        const VerticalLayout::Placed &p = placed[size_t(i)];
        const QRectF box = CellBox(p.column, p.cell, p.extent);
        const QStringView s = QStringView(text).mid(p.index, p.size);
        Drawn record;
        record.index = p.index;
        record.box = box;
        // Tabs, spaces and ideographic spaces are not drawn but are still recorded, so Drawn keeps
        // an entry for each of them.
        if (s == u"\t" || s == u"\u3000" || s == u" ") {
            if (drawn)
                drawn->append(record);
            continue;
        }
        if (p.turn == Turn::Across) {
            // Only the first of an across pair draws, with the pair's text as one string; the
            // second is only recorded. A pair wider than the cell is squeezed, so a width of 14 in
            // a cell 10 wide is scaled by 0.714. The baseline is set so the span from ascent to
            // descent is centred in the box.
            if (p.acrossIndex == 0) {
                // Both together across the cell, narrowed to fit its width.
                const QString pair = text.mid(p.index, p.acrossCount == 2 ? p.size + placed[size_t(i) + 1].size : p.size);
                const qreal width = metrics.horizontalAdvance(pair);
                const qreal squeeze = width > box.width() ? box.width() / width : 1.0;
                painter.save();
                painter.translate(box.center().x() - width * squeeze / 2,
                                  box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2);
                painter.scale(squeeze, 1);
                painter.drawText(QPointF(0, 0), pair);
                painter.restore();
            }
            if (drawn)
                drawn->append(record);
            continue;
        }
        // Turned a quarter about the top centre of its box, so the run's advance goes down the
        // column. It is squeezed to the box's length, and the y offset centres the text across the
        // column.
        if (p.turn == Turn::Sideways) {
            const qreal width = metrics.horizontalAdvance(s.toString());
            const qreal squeeze = width > box.height() ? box.height() / width : 1.0;
            painter.save();
            painter.translate(box.center().x(), box.top());
            painter.rotate(90);
            painter.scale(squeeze, 1);
            painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), s.toString());
            painter.restore();
            record.quarterTurns = 1;
            if (drawn)
                drawn->append(record);
            continue;
        }
        // A placed character is one UTF-16 unit or a surrogate pair, joined here into one code
        // point.
        const char32_t c = s.size() == 2 ? QChar::surrogateToUcs4(s[0], s[1]) : s[0].unicode();
        VerticalGlyphs::Glyph g = glyphs.For(c);
        // On pages that keep their text, a substituted glyph becomes the vertical form's glyph
        // when there is one. Otherwise it becomes the plain glyph, with vertical cleared so that
        // the Turned or Corner branch below draws it.
        if (keepText && g.substituted) {
            if (g.form) {
                g.index = g.form;
                g.advance = g.formAdvance;
            } else {
                g.index = g.plain;
                g.advance = g.plainAdvance;
                g.vertical = false;
            }
        }
        if (!g.index) {
            // Not in this font: the toolkit's fallback draws it upright in the cell.
            painter.drawText(box, Qt::AlignCenter, s.toString());
        } else if (g.vertical) {
            // Made for the column: it sits in the em box as the font designed it.
            drawGlyph(g.index, QPointF(box.left() + (m_cell - g.advance) / 2, box.top() + baselineInCell));
            record.verticalGlyph = true;
            record.upperRight = p.turn == Turn::Corner;
        } else if (p.turn == Turn::Turned) {
            painter.save();
            painter.translate(box.center());
            painter.rotate(90);
            // Turned about the box's centre: the glyph's advance is centred on that point, and its
            // baseline stays as far below the centre as in an upright cell.
            drawGlyph(g.index, QPointF(-g.advance / 2, baselineInCell - m_cell / 2));
            painter.restore();
            record.quarterTurns = 1;
        } else if (p.turn == Turn::Corner) {
            // A horizontal comma sits low on the left of its cell, a small kana a little low and
            // to the left: moved up and to the right.
            const qreal shift = VerticalChars::Hangs(c) ? 0.5 : 0.1;
            // In a cell of 10, a comma or full stop moves 5 right and 5 up, and a small kana moves
            // 1 right and 1 up, from where an upright glyph would sit.
            drawGlyph(g.index, QPointF(box.left() + (m_cell - g.advance) / 2 + m_cell * shift,
                                       box.top() + baselineInCell - m_cell * shift));
            record.upperRight = true;
        } else {
            drawGlyph(g.index, QPointF(box.left() + (m_cell - g.advance) / 2, box.top() + baselineInCell));
        }
        if (drawn)
            drawn->append(record);
    }
    painter.restore();
}
