#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The program's own icon (resources/icons, drawn by tools/draw-application-icon.py), every size
// it ships in, for the title bars of all its windows.
QIcon ApplicationIcon();

// One of the program's own pictures, read as the format its name ends in. Qt would otherwise ask
// every image plugin whether it knows the bytes first, which loads all of them (and libjpeg) at
// the first picture. A null image when the picture is missing or damaged.
QImage ReadOwnPicture(const QString &path);
