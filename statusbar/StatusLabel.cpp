/*
 * Gives each StatusLabel its own accessibility interface and announces its text changes to screen
 * readers. A factory, installed once by the first label's constructor, creates the interface. The
 * label's purpose, kept as its accessible name, is reported as the description, and as the name
 * while the label is empty; otherwise the name is the shown text. The text interface exposes that
 * text as read-only, with no caret or selection. Show sets only text that differs and, while
 * accessibility is active, sends a name change and a text update.
 */
#include "statusbar/StatusLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class StatusLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusLabelAccessible(StatusLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // Example: an empty position field is read as "カーソル位置"; once it shows "行 1, 桁 1", that
            // text is read instead.
            return shown().isEmpty() ? purpose() : shown();
        case QAccessible::Description:
            return purpose();
        case QAccessible::Value:
            return shown();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Returning the text interface lets a reader query the text by offsets through the methods
        // below.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text without a caret or a selection.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        // Offsets are clamped into the text, and a negative end means the end of the text.
        // Example: for "行 1, 桁 1", eight characters long, text(2, -1) returns "1, 桁 1".
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    QString shown() const { return static_cast<const QLabel *>(widget())->text(); }
    QString purpose() const { return widget()->accessibleName(); }
};

// The class name is ignored; anything other than a StatusLabel gets nullptr, so Qt falls back to
// its other factories.
QAccessibleInterface *statusLabelAccessible(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<StatusLabel *>(object))
        return new StatusLabelAccessible(label);
    return nullptr;
}

} // namespace

StatusLabel::StatusLabel(const QString &purpose, QWidget *parent)
    : QLabel(parent)
{
    // A function-local static is initialised only once, so the factory is installed a single time
    // however many labels are built.
    static const bool installed = [] {
        QAccessible::installFactory(statusLabelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Plain text, so a caption that looks like markup is shown as typed.
    setTextFormat(Qt::PlainText);
    // Kept as the accessible name, so that the label announces nothing itself at each text.
    setAccessibleName(purpose);
}

void StatusLabel::Show(const QString &text)
{
    // An unchanged text returns before setText, so no layout or accessibility event is triggered.
    if (text == this->text())
        return;
    // The old text is needed only for the update event, so it is read only while accessibility is
    // active.
    const QString before = QAccessible::isActive() ? this->text() : QString();
    setText(text);
    if (!QAccessible::isActive())
        return;
    // Both ways a reader may follow a field: its name and its text.
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    // The update event reports the whole old text replaced by the new one, starting at offset 0.
    QAccessibleTextUpdateEvent changed(this, 0, before, text);
    QAccessible::updateAccessibility(&changed);
}
