#pragma once

#include <QList>
#include <QRect>

class QWidget;

// A window whose outer rectangle (title bar and borders included) lies entirely outside every
// screen is moved onto the nearest one, shrunk only where it does not fit; a window that still
// touches a screen is returned as it is.
QRect BroughtOntoScreen(const QRect &outer, const QList<QRect> &screens);

// Gives a top-level window the outer left, width and height in pixels, its top staying where it
// is. The window manager may tell the size of its decorations only after the window is mapped,
// or never: the place is applied again when they become known, for a short while after the call,
// so that the outer rectangle is what was asked for and not the inner one.
void PlaceOuter(QWidget *window, int left, int width, int height);
