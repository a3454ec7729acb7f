#pragma once

#include <QList>
#include <QRect>
#include <QStringList>

class QWidget;

class Editor;
class frmNotePad;

// Font name click on entry index: the text area takes that font name and keeps its size.
void mnuFontName_Click(frmNotePad &document, int index);
// Font size in steps of two points, up to 32 and down to 12.
void ZoomUp(frmNotePad &document);
void ZoomOut(frmNotePad &document);
// The cascade's step from one window to the next: a title bar and its border.
int CascadeOffset(const QWidget &window);
// Where cascade puts count windows in a client area of the given size: each offset from the one
// before by offset pixels, all of one size, the largest the area allows after the offsets; a new
// stack starts at the corner when the windows would get smaller than smallest.
QList<QRect> CascadePlaces(const QSize &space, int count, int offset, const QSize &smallest);
// Window arrangements: 0 cascade, 1 tile horizontally, 3 line up the minimised windows.
void ArrangeWindows(Editor &editor, int mode);
// Lists the open documents at the end of the Window menu, the active one checked.
void FillWindowList(Editor &editor, frmNotePad &document);
