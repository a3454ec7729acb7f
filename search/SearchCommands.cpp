#include "search/SearchCommands.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

void FindCommand(frmVeltrin &, frmNotePad &) {}
void FindNextCommand(frmVeltrin &, frmNotePad &) {}
