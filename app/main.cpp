#include "desktop/Desktop.h"
#include "fileaccess/FileNames.h"
#include "fileaccess/SaveLeftovers.h"
#include "desktop/Fonts.h"
#include "desktop/Platform.h"
#include "commandline/CommandLine.h"
#include "frame/CommandWiring.h"
#include "frame/frmVeltrin.h"
#include "instance/SingleInstance.h"
#include "options/PrivateSettings.h"
#include "recovery/RecoveryKeeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Exit status of a start with no display to show a window on.
constexpr int kNoDisplayStatus = 1;

} // namespace

int main(int argc, char *argv[])
{
    // Read before any display is touched: help, version and a mistyped option answer on a
    // terminal without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine line = CommandLine::Parse(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::HelpText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::VersionText(QStringLiteral(KORVI_VERSION)));
        return 0;
    case CommandLine::Action::Error:
        print(stderr, line.error + QLatin1Char('\n'));
        return CommandLine::kUsageError;
    case CommandLine::Action::Run:
        break;
    }
    // Made absolute now: the start-up moves into another folder, and a running editor that
    // takes them has a folder of its own.
    // A name is taken as the bytes it came as: one that does not survive the trip to text (a byte
    // that is no character becomes U+FFFD, which names another file) is refused, not looked up.
    QStringList files;
    QStringList refused;
    for (qsizetype i = 0; i < line.files.size(); ++i) {
        if (const std::optional<QString> unusable = UnusableFileName(QByteArray(argv[line.fileArguments[i]])))
            refused << *unusable;
        else
            files << QFileInfo(line.files[i]).absoluteFilePath();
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

    // A platform or display named on the command line is a deliberate start of an editor of its own.
    const bool displayChosenHere = std::any_of(line.toolkitArguments.begin(), line.toolkitArguments.end(), [&](int i) {
        for (const char *option : {"platform", "display"}) {
            if (arguments[i] == QLatin1Char('-') + QLatin1String(option) || arguments[i] == QLatin1String("--") + QLatin1String(option)
                || arguments[i].startsWith(QLatin1Char('-') + QLatin1String(option) + QLatin1Char('='))
                || arguments[i].startsWith(QLatin1String("--") + QLatin1String(option) + QLatin1Char('=')))
                return true;
        }
        return false;
    });
    // No display to show a window on: said in words, not by the toolkit's abort and a core file.
    if (!displayChosenHere) {
        if (const std::optional<QString> missing = MissingDisplay(DisplayEnvironment::Current())) {
            print(stderr, *missing + QLatin1Char('\n'));
            return kNoDisplayStatus;
        }
    }

    // An editor already on this display takes the files and comes to the front; this start ends.
    // With none (no socket, or one left by an editor that was killed) this costs a refused connect.
    const std::optional<QString> instanceSocket =
        displayChosenHere ? std::nullopt : SingleInstance::SocketPathHere();
    if (instanceSocket && SingleInstance::HandOver(*instanceSocket, files)) {
        for (const QString &why : std::as_const(refused))
            print(stderr, why + QLatin1Char('\n'));
        return 0;
    }

    // Only the toolkit's own options reach it: a file named "-reverse" after "--" stays a file.
    std::vector<char *> toolkitArgv;
    for (int i : line.toolkitArguments)
        toolkitArgv.push_back(argv[i]);
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgv.size()) - 1;
    FontConfigPreload fontConfig;
    // A display named but not there (nothing at DISPLAY, no compositor) is found by the toolkit.
    std::optional<NoDisplayExit> noDisplay(std::in_place);
    QApplication app(toolkitArgc, toolkitArgv.data());
    noDisplay.reset();
    fontConfig.Wait();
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

    // A save killed while its copy of the old content lay in the temporary folder (the file's own
    // folder would not take it) leaves that copy there; nothing else would ever remove it.
    RemoveLeftSaveFiles(QDir::tempPath());

    Desktop desktop;
    // Before the first setting is read or written: nothing is written into a folder that is
    // not the user's alone.
    QTemporaryDir settingsInstead;
    if (const std::optional<QString> problem = MakeSettingsPrivate(settingsInstead))
        desktop.MessageBox(*problem + QStringLiteral("\r\n設定はこのﾌｫﾙﾀﾞに保存されません。"), MsgStyle::Warning);
    // Outlives the frame; only the program proper keeps recovery copies, not frames made by tests.
    RecoveryKeeper recovery;
    frmVeltrin frame(desktop);
    CommandWiring::Attach(frame);
    CommandWiring::AttachRecovery(frame, recovery);

    // Later starts' files. Taken from now on, but opened only once the start-up is through (the
    // recovery question, a message about a file given here, may still be up).
    InstanceServer instance;
    bool loaded = false;
    QStringList waiting;
    QObject::connect(&instance, &InstanceServer::FilesRequested, &frame, [&](const QStringList &requested) {
        if (!loaded) {
            waiting << requested;
            return;
        }
        frame.OpenFiles(requested);
        frame.BringToFront();
    });
    QObject::connect(&frame, &frmVeltrin::programEnded, &instance, &InstanceServer::Stop);
    if (instanceSocket) {
        if (const auto failure = instance.Listen(*instanceSocket))
            print(stderr, QStringLiteral("veltrin-korvi: %1\n").arg(*failure));
    }

    frame.Form_Load(files);
    for (const QString &why : std::as_const(refused))
        desktop.MessageBox(why, MsgStyle::Warning);
    loaded = true;
    if (!waiting.isEmpty() && !frame.ProgramEnded()) {
        frame.OpenFiles(waiting);
        frame.BringToFront();
    }
    // Closed while a file given here was still being read: nothing is left to run.
    if (frame.ProgramEnded())
        return 0;
    return app.exec();
}
