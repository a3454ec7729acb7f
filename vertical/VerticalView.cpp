/*
 * Shows one page of a VerticalLayout on white paper, scaled to fit the window and then zoomed.
 * SetPages hands it the layout, the text, the sheet, the paper size, the body's origin and the
 * font. paintEvent draws through VerticalPage::Paint and keeps what was drawn in m_drawn. Keys and
 * the wheel move through pages with SetPage, while Ctrl with the wheel zooms through SetZoom; both
 * emit their change signals.
 */
#include "vertical/VerticalView.h"

#include "vertical/VerticalGlyphs.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

// Around the paper, in pixels of the screen.
constexpr int kSurround = 12;

} // namespace

VerticalView::VerticalView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VerticalView"));
    setAccessibleName(QStringLiteral("縦書きのページ"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VerticalView::~VerticalView() = default;

QSize VerticalView::sizeHint() const
{
    return QSize(560, 760);
}

void VerticalView::SetPages(std::shared_ptr<const VerticalLayout> layout, QString text, const VerticalPage &sheet,
                            QSizeF paper, QPointF bodyOrigin, const QFont &font)
{
    // Worked out before the members are replaced: the glyph set is rebuilt only when there was
    // none, or the cell size or the font changed.
    const bool newGlyphs = !m_glyphs || !m_sheet || m_sheet->Cell() != sheet.Cell() || m_font != font;
    m_layout = std::move(layout);
    m_text = std::move(text);
    m_sheet = std::make_unique<VerticalPage>(sheet);
    m_paper = paper;
    m_bodyOrigin = bodyOrigin;
    m_font = font;
    if (newGlyphs)
        m_glyphs = std::make_unique<VerticalGlyphs>(font, sheet.Cell());
    // The current page is kept but clamped to the new count. SetPage returns early when the page
    // is unchanged, so update is also called here.
    SetPage(std::min(m_page, std::max(0, PageCount() - 1)));
    update();
}

void VerticalView::SetPage(int page)
{
    // With no layout the count is 0, and every page clamps to 0.
    page = std::clamp(page, 0, std::max(0, PageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    update();
    emit PageChanged(page);
}

void VerticalView::SetZoom(qreal zoom)
{
    zoom = std::clamp(zoom, 0.25, 4.0);
    // Zoom stays within 0.25 to 4; a value equal to the current one emits nothing.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    update();
    emit ZoomChanged(zoom);
}

void VerticalView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // Cleared on every paint, so it stays empty when nothing is set yet.
    m_drawn.clear();
    if (!m_sheet || !m_layout || m_paper.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The paper as wide as the window allows at zoom 1, centred.
    const qreal fit = std::min((width() - 2.0 * kSurround) / m_paper.width(), (height() - 2.0 * kSurround) / m_paper.height());
    const qreal scale = std::max<qreal>(fit, 0.05) * m_zoom;
    const qreal left = std::max<qreal>(kSurround, (width() - m_paper.width() * scale) / 2);
    painter.translate(left, kSurround);
    painter.scale(scale, scale);
    painter.fillRect(QRectF(QPointF(0, 0), m_paper), Qt::white);
    m_sheet->Paint(painter, m_bodyOrigin, m_text, *m_layout, m_page, m_font, *m_glyphs, &m_drawn);
}

void VerticalView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        SetPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        SetPage(m_page - 1);
        return;
    case Qt::Key_Home:
        SetPage(0);
        return;
    case Qt::Key_End:
        SetPage(PageCount() - 1);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void VerticalView::wheelEvent(QWheelEvent *event)
{
    // A notch is 120; a touchpad gives less at a time.
    m_wheel += event->angleDelta().y();
    // Whole notches are taken out and the rest is kept, so three touchpad steps of 40 make one
    // page turn. A positive step goes to the previous page.
    while (std::abs(m_wheel) >= 120) {
        const int step = m_wheel > 0 ? 1 : -1;
        m_wheel -= step * 120;
        if (event->modifiers() & Qt::ControlModifier)
            SetZoom(m_zoom * (step > 0 ? 1.25 : 0.8));
        else
            SetPage(m_page - step);
    }
    event->accept();
}
