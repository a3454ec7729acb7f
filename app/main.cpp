#include "desktop/Desktop.h"
#include "desktop/Fonts.h"
#include "frame/frmVeltrin.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>

int main(int argc, char *argv[])
{
    // The frame swaps the documents' menu bars inside its own window, so none may move into a
    // desktop-wide menu bar. Not asking the desktop for one also spares the start a wait on the
    // session bus.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // A file-size limit must fail the one save that passes it, with a message, not end the
    // program and every unsaved document with it.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    // The frame ends the program itself, also while the palette is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutes();
    // The user interface is Japanese whatever the machine's locale, Qt's own dialogs included.
    QTranslator qtStrings;
    if (qtStrings.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtStrings);

    Desktop desktop;
    frmVeltrin frame(desktop);
    frame.Form_Load();
    return app.exec();
}
