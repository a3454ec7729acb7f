#include "frame/listform.h"

#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "frame/PhraseFile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>

namespace {

// A screen reader announces the palette as a window of its own, not as a pane of some other.
QAccessibleInterface *paletteAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("listform") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

bool leavesPalette(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_F6 || event->key() == Qt::Key_Escape) && event->modifiers() == Qt::NoModifier;
}

// The phrases in the theme's text colour whether or not the palette is the active window, which
// it seldom is: themes draw an inactive window's text in a grey that in a dark theme looks
// disabled.
class PhraseDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Inactive, QPalette::Text, option->palette.color(QPalette::Active, QPalette::Text));
    }
};

// A phrase is chosen by a click or by moving through the list with the keys; the list taking
// the focus, or the program setting its current row, chooses nothing. Enter chooses the current
// phrase and hands the focus back, F6 and Escape only hand it back.
class PhraseList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> chosen;
    std::function<void()> left;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (leavesPalette(event)) {
            left();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (currentItem())
                chosen();
            left();
            return;
        }
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before && currentRow() >= 0)
            chosen();
    }
};

} // namespace

listform::listform(Desktop &desktop)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
{
    static const bool installed = [] {
        QAccessible::installFactory(paletteAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("listform"));
    setWindowTitle(QString());
    // The title stays empty; a screen reader still needs a name for the window and its list.
    setAccessibleName(QStringLiteral("定型文"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setGeometry(TwipsToPixelsX(13470), TwipsToPixelsY(330), TwipsToPixelsX(1620), TwipsToPixelsY(8040));

    auto *list = new PhraseList(this);
    list->chosen = [this] { List1_Click(); };
    list->left = [this] { emit FocusLeft(); };
    List1 = list;
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("定型文"));
    List1->setItemDelegate(new PhraseDelegate(List1));
    List1->setFont(DesignFont(14.25, false));
    List1->setGeometry(0, 0, TwipsToPixelsX(1695), TwipsToPixelsY(7755));
    // A click chooses the phrase even when it is chosen already.
    connect(List1, &QListWidget::itemClicked, this, &listform::List1_Click);
}

void listform::LoadPhrases(const QString &path)
{
    bool tooLarge = false;
    SetPhrases(ReadPhraseFile(path, &tooLarge));
    // Not an empty palette without a word: the user may have pasted into the file by mistake.
    if (tooLarge)
        m_desktop.MessageBox(PhraseFileTooLargeMessage(path), MsgStyle::Warning);
}

void listform::SetPhrases(const QStringList &phrases)
{
    const QSignalBlocker quiet(List1);
    // Read again after an edit, the phrase chosen before stays chosen where it still stands.
    const QListWidgetItem *current = List1->currentItem();
    const QString chosen = current ? current->text() : QString();
    const int chosenRow = List1->currentRow();
    List1->clear();
    List1->addItems(phrases);
    // The list is narrower than most phrases: the whole phrase shows in its tooltip and is read
    // out as its description.
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem *item = List1->item(i);
        item->setToolTip(item->text());
        item->setData(Qt::AccessibleDescriptionRole, item->text());
    }
    if (chosenRow < 0)
        return;
    int row = -1;
    if (chosenRow < phrases.size() && phrases.at(chosenRow) == chosen)
        row = chosenRow;
    else
        row = static_cast<int>(phrases.indexOf(chosen));
    if (row >= 0)
        List1->setCurrentRow(row);
}

void listform::SizeList(int paletteWidthTwips, int paletteHeightTwips)
{
    // A palette too small for the list's margins still gets a list, one pixel at least.
    m_sizedList = QSize(std::max(1, TwipsToPixelsX(paletteWidthTwips - 100)), std::max(1, TwipsToPixelsY(paletteHeightTwips - 350)));
    m_sizedPalette = QSize(TwipsToPixelsX(paletteWidthTwips), TwipsToPixelsY(paletteHeightTwips));
    List1->setGeometry(QRect(QPoint(0, 0), m_sizedList));
}

void listform::followSize()
{
    if (m_sizedPalette.isEmpty())
        return;
    // Measured on the outer size, which is what the start-up gave: the window manager's
    // borders arriving late do not move the list away from its start-up size.
    const QSize grown = frameGeometry().size() - m_sizedPalette;
    List1->resize(std::max(1, m_sizedList.width() + grown.width()), std::max(1, m_sizedList.height() + grown.height()));
}

void listform::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followSize();
}

void listform::TakeFocus()
{
    if (m_closed)
        return;
    if (List1->currentRow() < 0 && List1->count() > 0) {
        const QSignalBlocker quiet(List1);
        List1->setCurrentRow(0);
    }
    show();
    raise();
    activateWindow();
    List1->setFocus(Qt::OtherFocusReason);
}

void listform::keyPressEvent(QKeyEvent *event)
{
    // The window itself has the focus only when the list cannot take it.
    if (leavesPalette(event)) {
        emit FocusLeft();
        return;
    }
    QWidget::keyPressEvent(event);
}

void listform::List1_Click()
{
    const QListWidgetItem *item = List1->currentItem();
    if (item)
        m_desktop.ClipboardSetText(item->text());
}

void listform::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    QWidget::closeEvent(event);
}
