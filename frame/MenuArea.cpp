/*
 * Gives screen readers a view of the stacked widget that holds only the page on show. The
 * constructor installs an accessibility factory once per process; the factory wraps any MenuArea
 * in MenuAreaAccessible, whose single child is the current widget. When the page changes, an
 * ObjectReorder event tells assistive tools to read the children again.
 */
#include "frame/MenuArea.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class MenuAreaAccessible : public QAccessibleWidget {
public:
    explicit MenuAreaAccessible(MenuArea *area)
        : QAccessibleWidget(area, QAccessible::LayeredPane)
    {
    }

    // With no current widget the area reports no children at all.
    int childCount() const override { return area()->currentWidget() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !area()->currentWidget())
            return nullptr;
        return QAccessible::queryAccessibleInterface(area()->currentWidget());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && area()->currentWidget() && child->object() == area()->currentWidget() ? 0 : -1;
    }

private:
    MenuArea *area() const { return static_cast<MenuArea *>(widget()); }
};

QAccessibleInterface *menuAreaAccessible(const QString &, QObject *object)
{
    // For any other object the factory gives nothing, so Qt's usual accessible interface is used.
    if (auto *area = qobject_cast<MenuArea *>(object))
        return new MenuAreaAccessible(area);
    return nullptr;
}

} // namespace

MenuArea::MenuArea(QWidget *parent)
    : QStackedWidget(parent)
{
    // A function-local static runs the installation only on the first construction, however many
    // areas are made.
    static const bool installed = [] {
        QAccessible::installFactory(menuAreaAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("MenuArea"));
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        if (!QAccessible::isActive())
            return;
        // The one child is another now.
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    });
}
