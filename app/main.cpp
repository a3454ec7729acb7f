#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "frame/frmVeltrin.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    // The frame ends the program itself, also while the palette is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutes();

    Desktop desktop;
    frmVeltrin frame(desktop);
    frame.Form_Load();
    return app.exec();
}
