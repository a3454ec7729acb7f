#pragma once

class frmVeltrin;
class frmNotePad;

// Ctrl+F: the Find dialog over the active document.
void FindCommand(frmVeltrin &frame, frmNotePad &document);
// F3: the next step of the last search, or the dialog when nothing was searched yet.
void FindNextCommand(frmVeltrin &frame, frmNotePad &document);
