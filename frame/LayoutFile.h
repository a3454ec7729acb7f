#pragma once

#include <QString>
#include <optional>

// The layout file pset.txt: outer left, width and height of the frame, then of the palette,
// in twips, as 16-bit integers.
struct WindowPlace {
    int left = 0;
    int width = 0;
    int height = 0;
};

struct Layout {
    WindowPlace frame;
    WindowPlace palette;

    // Where the windows stand at design: used when the file cannot be read.
    static Layout Design();
};

// The six numbers, separated by commas or line ends (spaces around them tolerated). Empty
// result with a reason when the file is missing, unreadable or malformed.
std::optional<Layout> ParseLayout(const QByteArray &content, QString *error = nullptr);
std::optional<Layout> ReadLayoutFile(const QString &path, QString *error = nullptr);

// "l,w,h\r\nl,w,h\r\n", every value clamped into -32768 ... 32767.
QByteArray FormatLayout(const Layout &layout);
