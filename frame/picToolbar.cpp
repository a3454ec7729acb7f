/*
 * Builds the picture strip at the top of the frame and sets which of its buttons show. The
 * constructor registers the strip's accessibility factory and its compiled-in pictures, then
 * places five ToolbarButtons side by side at fixed twip positions. Each button gets a pressed and
 * a released picture from the resources. SetDocumentButtonsVisible shows or hides four of them
 * together.
 */
#include "frame/picToolbar.h"

#include "desktop/ApplicationIcon.h"
#include "desktop/Fonts.h"
#include "desktop/Geometry.h"
#include "frame/ToolbarButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

// The pictures are compiled into the static core library; nothing else refers to them, so the
// linker would leave them out unless they are registered by name.
static void registerPictures()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The committed pictures; a plain stand-in keeps the button usable if one is missing.
QPixmap picture(const QString &name, QSize size)
{
    // Pictures are looked up under the :/toolbar/ resource prefix; size matters only when the
    // picture cannot be read.
    const QString path = QStringLiteral(":/toolbar/%1").arg(name);
    const QImage image = ReadOwnPicture(path);
    if (!image.isNull())
        return QPixmap::fromImage(image);
    // A null image from ReadOwnPicture counts as missing, so the button gets a light grey block of
    // the requested size instead of nothing.
    QPixmap pixmap(size);
    pixmap.fill(Qt::lightGray);
    return pixmap;
}

ToolbarButton *makeButton(QWidget *strip, const QString &name, const QString &tip, int left, int width, int height,
                          const QString &down, const QString &up, QSize pictureSize)
{
    auto *button = new ToolbarButton(name, tip, strip);
    // Each button sits at the strip's top edge; its left, width and height are twips turned into
    // pixels, so the Open button's values of 480, 360 and 330 become whatever pixels the screen
    // gives.
    button->setGeometry(TwipsToPixelsX(left), 0, TwipsToPixelsX(width), TwipsToPixelsY(height));
    button->SetPictures(picture(down, pictureSize), picture(up, pictureSize));
    return button;
}

// A screen reader announces the strip as a tool bar holding its buttons.
QAccessibleInterface *stripAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("picToolbar") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ToolBar);
    return nullptr;
}

} // namespace

picToolbar::picToolbar(QWidget *parent)
    : QWidget(parent)
{
    // The function-local static runs the lambda once per process, so making a second strip does
    // not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(stripAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    registerPictures();
    setObjectName(QStringLiteral("picToolbar"));
    setAccessibleName(QStringLiteral("ﾂｰﾙﾊﾞｰ"));
    setFont(DesignFont());
    setFixedHeight(TwipsToPixelsY(375));
    const QSize bmp(25, 22);
    // Both the pressed and the released picture are save.png.
    imgFileNewButton = makeButton(this, QStringLiteral("imgFileNewButton"), QStringLiteral("上書保存"), 0, 375, 420,
                                  QStringLiteral("save.png"), QStringLiteral("save.png"), QSize(28, 28));
    imgFileOpenButton = makeButton(this, QStringLiteral("imgFileOpenButton"), QStringLiteral("ﾌｧｲﾙを開く"), 480, 360, 330,
                                   QStringLiteral("open_dn.bmp"), QStringLiteral("open_up.bmp"), QSize(24, 22));
    imgCutButton = makeButton(this, QStringLiteral("imgCutButton"), QStringLiteral("切り取り"), 960, 375, 330,
                              QStringLiteral("cut_dn.bmp"), QStringLiteral("cut_up.bmp"), bmp);
    imgCopyButton = makeButton(this, QStringLiteral("imgCopyButton"), QStringLiteral("ｺﾋﾟｰ"), 1440, 375, 330,
                               QStringLiteral("copy_dn.bmp"), QStringLiteral("copy_up.bmp"), bmp);
    imgPasteButton = makeButton(this, QStringLiteral("imgPasteButton"), QStringLiteral("貼り付け"), 1800, 375, 330,
                                QStringLiteral("paste_dn.bmp"), QStringLiteral("paste_up.bmp"), bmp);
}

void picToolbar::SetDocumentButtonsVisible(bool visible)
{
    // imgFileOpenButton is left out and keeps its current visibility.
    imgFileNewButton->setVisible(visible);
    imgCutButton->setVisible(visible);
    imgCopyButton->setVisible(visible);
    imgPasteButton->setVisible(visible);
}
