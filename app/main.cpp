#include "desktop/Desktop.h"
#include "desktop/FileAccess.h"
#include "desktop/Fonts.h"
#include "desktop/Platform.h"
#include "frame/CommandWiring.h"
#include "frame/frmVeltrin.h"
#include "recovery/RecoveryKeeper.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstring>

namespace {

void describeCommandLine(QCommandLineParser &parser)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    parser.setApplicationDescription(QStringLiteral("Veltrin Korvi: ｼﾌﾄJIS のﾃｷｽﾄ ﾌｧｲﾙを編集します。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("開くﾌｧｲﾙ"), QStringLiteral("[ﾌｧｲﾙ...]"));
}

// Help and version are answered before any connection to a display is made, so that they
// work on a terminal without one.
bool asksForTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        for (const char *option : {"-h", "--help", "-help", "--help-all", "-?", "-v", "--version"}) {
            if (std::strcmp(arg, option) == 0)
                return true;
        }
    }
    return false;
}

// The bytes each file argument came as. Qt has turned them into text, where a byte that is no
// character became U+FFFD, which names another file; the arguments are found again in argv (Qt
// has taken out its own options) in the same order.
QList<QByteArray> bytesOfArguments(const QStringList &positional, int argc, char *argv[])
{
    QList<QByteArray> result;
    int next = 1;
    for (const QString &arg : positional) {
        QByteArray bytes = QFile::encodeName(arg);
        for (int i = next; i < argc; ++i) {
            if (QFile::decodeName(argv[i]) == arg) {
                bytes = argv[i];
                next = i + 1;
                break;
            }
        }
        result << bytes;
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("veltrin-korvi"));
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(app); // prints and ends the program
        return 0;
    }

    // The frame swaps the documents' menu bars inside its own window, so none may move into a
    // desktop-wide menu bar. Not asking the desktop for one also spares the start a wait on the
    // session bus.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The window places need X11, also on a Wayland session.
    UseChosenPlatform(ChoosePlatform(DisplayEnvironment::Current()));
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

    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    // Made absolute now: the start-up moves into the program's folder.
    QStringList files;
    QStringList refused;
    const QStringList positional = parser.positionalArguments();
    const QList<QByteArray> bytes = bytesOfArguments(positional, argc, argv);
    for (qsizetype i = 0; i < positional.size(); ++i) {
        if (const std::optional<QString> unusable = UnusableFileName(bytes[i]))
            refused << *unusable;
        else
            files << QFileInfo(positional[i]).absoluteFilePath();
    }

    Desktop desktop;
    // Outlives the frame; only the program proper keeps recovery copies, not frames made by tests.
    RecoveryKeeper recovery;
    frmVeltrin frame(desktop);
    CommandWiring::Attach(frame);
    frame.UseRecovery(recovery);
    frame.Form_Load(files);
    for (const QString &why : std::as_const(refused))
        desktop.MessageBox(why, MsgStyle::Warning);
    return app.exec();
}
