#include "desktop/ApplicationIcon.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <array>

// The pictures are linked in from a static library; they must be registered by name.
static void registerIcons()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr std::array<int, 7> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

// Every size is listed, but a picture is decoded only when asked for and not kept: a window
// system takes each size once, and holding all of them would cost every run a third of a
// megabyte for pictures it never shows again.
class OwnIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The smallest picture at least as large as asked for, else the largest.
        const int wanted = std::max(size.width(), size.height());
        const auto found = std::find_if(kIconSizes.begin(), kIconSizes.end(), [wanted](int s) { return s >= wanted; });
        const int side = found == kIconSizes.end() ? kIconSizes.back() : *found;
        QPixmap picture = QPixmap::fromImage(ReadOwnPicture(QStringLiteral(":/icons/veltrin-korvi-%1.png").arg(side)));
        if (!picture.isNull() && picture.size() != size)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Normal || picture.isNull())
            return picture;
        // Disabled and selected looks as the style draws them for any other icon.
        return QIcon(picture).pixmap(picture.size(), mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kIconSizes)
            sizes << QSize(side, side);
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({size.width(), size.height(), kIconSizes.back()});
        return QSize(side, side);
    }

    QIconEngine *clone() const override { return new OwnIconEngine; }
    QString key() const override { return QStringLiteral("VeltrinKorviIcon"); }
};

} // namespace

QIcon ApplicationIcon()
{
    static const bool registered = [] {
        registerIcons();
        return true;
    }();
    Q_UNUSED(registered);
    return QIcon(new OwnIconEngine);
}

QImage ReadOwnPicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
