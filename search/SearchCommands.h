#pragma once

class frmVeltrin;

// Ctrl+F: the Find dialog over the frame's active document.
void FindCommand(frmVeltrin &frame);
// F3: the next step of the last search, or the dialog when nothing was searched yet.
void FindNextCommand(frmVeltrin &frame);
// One search step on the frame's active document, with the run-wide search settings.
void FindNext(frmVeltrin &frame);
