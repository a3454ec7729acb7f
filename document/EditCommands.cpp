#include "document/EditCommands.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

void EditCut(frmVeltrin &) {}
void EditCopy(frmVeltrin &) {}
void EditPaste(frmVeltrin &) {}
void EditDelete(frmNotePad &) {}
void EditSelectAll(frmNotePad &) {}
void EditInsertTime(frmNotePad &) {}
void DoubleClickPaste(frmNotePad &) {}
