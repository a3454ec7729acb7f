#include "desktop/ApplicationIcon.h"

#include <QString>

// The pictures are linked in from a static library; they must be registered by name.
static void registerIcons()
{
    Q_INIT_RESOURCE(resources);
}

QIcon ApplicationIcon()
{
    // Adding a file reads and decodes the picture at once, every size of it; made once, the icon
    // is shared by every window (QIcon is a shared handle).
    static const QIcon icon = [] {
        registerIcons();
        QIcon made;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            made.addFile(QStringLiteral(":/icons/veltrin-korvi-%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return icon;
}
