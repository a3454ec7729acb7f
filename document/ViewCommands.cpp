#include "document/ViewCommands.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

void FillFontMenu(frmNotePad &) {}
void ZoomUp(frmNotePad &) {}
void ZoomOut(frmNotePad &) {}
void ArrangeWindows(frmVeltrin &, int) {}
void FillWindowList(frmVeltrin &, frmNotePad &) {}
