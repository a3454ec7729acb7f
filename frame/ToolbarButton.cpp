#include "frame/ToolbarButton.h"

#include <QMouseEvent>

ToolbarButton::ToolbarButton(const QString &name, const QString &toolTip, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(name);
    setToolTip(toolTip);
    setScaledContents(true);
}

void ToolbarButton::SetPictures(const QPixmap &pressed, const QPixmap &released)
{
    m_pressed = pressed;
    m_released = released;
    showPicture(m_showsPressed);
}

void ToolbarButton::showPicture(bool pressed)
{
    m_showsPressed = pressed;
    setPixmap(pressed ? m_pressed : m_released);
}

void ToolbarButton::MouseDown(Qt::MouseButtons, int, int)
{
    showPicture(true);
}

void ToolbarButton::MouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (buttons != Qt::LeftButton)
        return;
    // The left edge counts as outside, the top edge as inside.
    const bool outside = x <= 0 || x > width() || y < 0 || y > height();
    showPicture(!outside);
}

void ToolbarButton::MouseUp(Qt::MouseButtons, int, int)
{
    showPicture(false);
}

void ToolbarButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_armed = event->button() == Qt::LeftButton;
    MouseDown(event->buttons(), p.x(), p.y());
}

void ToolbarButton::mouseMoveEvent(QMouseEvent *event)
{
    // Qt grabs the mouse for the pressed widget, so moves keep coming from outside it.
    const QPoint p = event->position().toPoint();
    MouseMove(event->buttons(), p.x(), p.y());
}

void ToolbarButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    MouseUp(event->buttons(), p.x(), p.y());
    const bool click = m_armed && event->button() == Qt::LeftButton && rect().contains(p);
    m_armed = false;
    // The click handlers repaint: Save after its command, the others before theirs.
    if (click)
        emit Click();
}
