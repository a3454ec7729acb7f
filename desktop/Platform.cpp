#include "desktop/Platform.h"

#include <QtGlobal>
#include <cstdio>

DisplayEnvironment DisplayEnvironment::Current()
{
    return DisplayEnvironment{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                              qgetenv("XDG_SESSION_TYPE")};
}

PlatformChoice ChoosePlatform(const DisplayEnvironment &environment)
{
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
