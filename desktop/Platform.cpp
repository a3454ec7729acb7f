/*
 * Chooses a Qt platform plugin from the display-related environment variables and writes it into
 * QT_QPA_PLATFORM, which Qt reads when the application object is made, so UseChosenPlatform must
 * run before then. MissingDisplay tells in advance when no screen can be reached, and while a
 * NoDisplayExit lives, a fatal Qt message ends the program with a short notice instead of an
 * abort.
 */
#include "desktop/Platform.h"

#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

DisplayEnvironment DisplayEnvironment::Current()
{
    return DisplayEnvironment{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                              qgetenv("XDG_SESSION_TYPE")};
}

PlatformChoice ChoosePlatform(const DisplayEnvironment &environment)
{
    // An empty platform in the result leaves the variable as it is.
    const QByteArray chosen = environment.qtQpaPlatform.trimmed();
    if (!chosen.isEmpty()) {
        // The user's choice stands; a Wayland choice costs the places.
        if (chosen.startsWith("wayland"))
            return PlatformChoice{QByteArray(), QStringLiteral("veltrin-korvi: on Wayland (QT_QPA_PLATFORM=%1) the window "
                                                               "places in pset.txt cannot be kept.")
                                                    .arg(QString::fromLocal8Bit(chosen))};
        return PlatformChoice{};
    }
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType.trimmed() == "wayland";
    if (!wayland)
        return PlatformChoice{};
    // Example: WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 picks xcb with no notice, and without
    // DISPLAY it picks wayland with a notice.
    if (!environment.display.isEmpty())
        return PlatformChoice{QByteArrayLiteral("xcb"), QString()};
    return PlatformChoice{QByteArrayLiteral("wayland"),
                          QStringLiteral("veltrin-korvi: no X server on this Wayland session (DISPLAY is not set): "
                                         "the window places in pset.txt cannot be kept.")};
}

void UseChosenPlatform(const PlatformChoice &choice)
{
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!choice.notice.isEmpty()) {
        std::fputs(choice.notice.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

namespace {

const char kNoDisplay[] = "veltrin-korvi: ﾃﾞｨｽﾌﾟﾚｲが見つかりません。";

// Kept at file scope because exitOnFatal, a plain function pointer with no context, must reach the
// handler it replaced.
QtMessageHandler previousHandler = nullptr;

void exitOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type != QtFatalMsg)
        return;
    const QString why = QString::fromUtf8(kNoDisplay) + QStringLiteral("画面に接続できないため、起動できませんでした。\n");
    std::fputs(why.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Ends at once with status 1, running no atexit handlers or static destructors.
    std::_Exit(1);
}

} // namespace

std::optional<QString> MissingDisplay(const DisplayEnvironment &environment)
{
    if (!environment.display.isEmpty())
        return std::nullopt;
    // A list ("xcb;offscreen") is tried in turn: only X11 alone needs the DISPLAY.
    const QList<QByteArray> platforms = environment.qtQpaPlatform.trimmed().split(';');
    // Example: "xcb;offscreen" returns nothing here because offscreen needs no DISPLAY, while
    // "xcb" alone goes on to the message.
    for (const QByteArray &platform : platforms) {
        const QByteArray name = platform.trimmed();
        if (!name.isEmpty() && name != "xcb" && !name.startsWith("xcb:"))
            return std::nullopt;
    }
    // With none named, the toolkit may take Wayland where a compositor is there.
    if (environment.qtQpaPlatform.trimmed().isEmpty() && !environment.waylandDisplay.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(kNoDisplay)
        + QStringLiteral("(環境変数 DISPLAY も WAYLAND_DISPLAY も設定されていません。画面のある環境で起動してください。)");
}

// Installs exitOnFatal and keeps the old handler, which the destructor puts back.
NoDisplayExit::NoDisplayExit()
    : m_previous(qInstallMessageHandler(exitOnFatal))
{
    previousHandler = m_previous;
}

NoDisplayExit::~NoDisplayExit()
{
    qInstallMessageHandler(m_previous);
    previousHandler = nullptr;
}
