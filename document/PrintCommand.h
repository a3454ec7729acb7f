#pragma once

#include "printing/PrintJob.h"

class Editor;
class frmNotePad;

// Print: asks whole document or selection, then prints to the default printer.
void PrintCommand(Editor &editor, frmNotePad &document);
void PrintCommand(Editor &editor, frmNotePad &document, const PrintEngine &engine);
