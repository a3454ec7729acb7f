#include "desktop/ApplicationIcon.h"

#include <QString>

// The pictures are linked in from a static library; they must be registered by name.
static void registerIcons()
{
    Q_INIT_RESOURCE(resources);
}

QIcon ApplicationIcon()
{
    registerIcons();
    // The files are read when a size is first drawn; building the icon costs nothing more.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/veltrin-korvi-%1.png").arg(size), QSize(size, size));
    return icon;
}
