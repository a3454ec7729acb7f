#include "document/PrintCommand.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

void PrintCommand(frmVeltrin &, frmNotePad &) {}
