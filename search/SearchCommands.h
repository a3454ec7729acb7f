#pragma once

#include <optional>

class frmVeltrin;
class QString;
class TextArea;

// Ctrl+F: the Find dialog over the frame's active document.
void FindCommand(frmVeltrin &frame);
// F3: the next step of the last search, or the dialog when nothing was searched yet.
void FindNextCommand(frmVeltrin &frame);
// One search step on the frame's active document, with the run-wide search settings; a given
// direction (1 down, 0 up) takes the place of theirs. False when nothing was found.
bool FindNext(frmVeltrin &frame, std::optional<int> direction = std::nullopt);
// The text area's text, case-folded for searching without matching case; kept until it changes.
const QString &FoldedText(TextArea *area);
