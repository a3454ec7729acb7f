#include "frame/listform.h"

#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"

#include <QCloseEvent>
#include <QListWidget>
#include <algorithm>

listform::listform(Desktop &desktop)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("listform"));
    setWindowTitle(QString());
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setGeometry(TwipsToPixelsX(13470), TwipsToPixelsY(330), TwipsToPixelsX(1620), TwipsToPixelsY(8040));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(DesignFont(14.25, false));
    List1->setGeometry(0, 0, TwipsToPixelsX(1695), TwipsToPixelsY(7755));
    // A click chooses the phrase even when it is chosen already; arrow keys choose as they move.
    connect(List1, &QListWidget::itemClicked, this, &listform::List1_Click);
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            List1_Click();
    });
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
