#include "document/FileCommands.h"

#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

void OpenCommand(frmVeltrin &) {}

frmNotePad *LoadDocument(frmVeltrin &, const QString &) { return nullptr; }

QString AskSaveFileName(frmVeltrin &, const QString &) { return {}; }

bool WriteDocument(frmVeltrin &, frmNotePad &, const QString &) { return false; }

void SaveCommand(frmVeltrin &, frmNotePad &) {}

void SaveAsCommand(frmVeltrin &, frmNotePad &) {}

bool SaveForClose(frmVeltrin &, frmNotePad &) { return true; }
