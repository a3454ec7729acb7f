#!/usr/bin/env bash
# Makes resources/toolbar/save.png from save.jpg: the same pixels, decoded once here, so that a
# start of the editor does not load a JPEG decoder for one button. The toolbar test compares the
# button with save.jpg decoded at run time, so a stale copy is caught.
# Usage: tools/toolbar-png.sh   (needs g++ and Qt 6 development files)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/topng.cpp" <<'CPP'
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG", 9) ? 0 : 1;
}
CPP
g++ -std=c++17 -fPIC "$work/topng.cpp" -o "$work/topng" $(pkg-config --cflags --libs Qt6Gui Qt6Core)
"$work/topng" "$here/resources/toolbar/save.jpg" "$here/resources/toolbar/save.png"
