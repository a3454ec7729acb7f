#pragma once

class frmVeltrin;
class frmNotePad;

// Fills the window's Font submenu with every screen font.
void FillFontMenu(frmNotePad &document);
void ZoomUp(frmNotePad &document);
void ZoomOut(frmNotePad &document);
// Window arrangements: 0 cascade, 1 tile horizontally, 3 line up the minimised windows.
void ArrangeWindows(frmVeltrin &frame, int mode);
// Lists the open documents at the end of the Window menu.
void FillWindowList(frmVeltrin &frame, frmNotePad &document);
