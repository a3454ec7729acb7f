#include "frame/ToolbarButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// What a screen reader meets: a push button, named by the tooltip, with a press action. A
// picture label would be announced as an unnamed image.
class ToolbarButtonAccessible : public QAccessibleWidget {
public:
    explicit ToolbarButtonAccessible(ToolbarButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            static_cast<ToolbarButton *>(widget())->Press();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *toolbarButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ToolbarButton") && object && object->isWidgetType())
        return new ToolbarButtonAccessible(static_cast<ToolbarButton *>(object));
    return nullptr;
}

} // namespace

ToolbarButton::ToolbarButton(const QString &name, const QString &toolTip, QWidget *parent)
    : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(toolbarButtonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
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

void ToolbarButton::Press()
{
    if (m_pressPending)
        return;
    m_pressPending = true;
    showPicture(true);
    QMetaObject::invokeMethod(this, &ToolbarButton::finishPress, Qt::QueuedConnection);
}

void ToolbarButton::finishPress()
{
    m_pressPending = false;
    showPicture(false);
    emit Click();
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
