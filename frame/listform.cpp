#include "frame/listform.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <functional>
#include <algorithm>

namespace {

// A phrase is chosen by a click or by moving through the list with the keys; the list taking
// the focus, or the program setting its current row, chooses nothing.
class PhraseList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> chosen;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before && currentRow() >= 0 && chosen)
            chosen();
    }
};

} // namespace

listform::listform(Desktop &desktop)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("listform"));
    setWindowTitle(QString());
    setWindowIcon(ApplicationIcon());
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setGeometry(TwipsToPixelsX(13470), TwipsToPixelsY(330), TwipsToPixelsX(1620), TwipsToPixelsY(8040));

    auto *list = new PhraseList(this);
    list->chosen = [this] { List1_Click(); };
    List1 = list;
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(DesignFont(14.25, false));
    List1->setGeometry(0, 0, TwipsToPixelsX(1695), TwipsToPixelsY(7755));
    // A click chooses the phrase even when it is chosen already.
    connect(List1, &QListWidget::itemClicked, this, &listform::List1_Click);
}

void listform::SetPhrases(const QStringList &phrases)
{
    const QSignalBlocker quiet(List1);
    List1->clear();
    List1->addItems(phrases);
}

void listform::SizeList(int paletteWidthTwips, int paletteHeightTwips)
{
    // A palette too small for the list's margins still gets a list, one pixel at least.
    List1->setGeometry(0, 0, std::max(1, TwipsToPixelsX(paletteWidthTwips - 100)),
                       std::max(1, TwipsToPixelsY(paletteHeightTwips - 350)));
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
