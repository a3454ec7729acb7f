#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// What the environment says about the display, as the program finds it at start.
struct DisplayEnvironment {
    QByteArray qtQpaPlatform;  // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE

    static DisplayEnvironment Current();
};

struct PlatformChoice {
    // The Qt platform to start on; empty leaves the choice to Qt.
    QByteArray platform;
    // Said once on stderr at start; empty when there is nothing to say.
    QString notice;
};

// The layout file keeps where the frame and the palette stand on the screen, which a Wayland
// compositor does not let a program choose. So on a Wayland session that also offers an X server
// (XWayland), the X11 platform is taken, unless the user chose one; without an X server the
// program starts on Wayland and says that the places cannot be kept.
PlatformChoice ChoosePlatform(const DisplayEnvironment &environment);

// Applies the choice to this process before the application object is made.
void UseChosenPlatform(const PlatformChoice &choice);

// Why no window can be shown: the X11 platform (the toolkit's own choice, or one named) with no
// DISPLAY, and no Wayland display for the toolkit to take instead. The message says so in
// words for the user; empty when a display may be there (other platforms are left to try).
std::optional<QString> MissingDisplay(const DisplayEnvironment &environment);

// While it lives, a toolkit that cannot connect to any display ends the program with a message
// and exit status 1, where it would abort and leave a core file. Only for the toolkit's start:
// nothing is open yet that could be lost.
class NoDisplayExit {
public:
    NoDisplayExit();
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit &) = delete;
    NoDisplayExit &operator=(const NoDisplayExit &) = delete;

private:
    QtMessageHandler m_previous;
};
