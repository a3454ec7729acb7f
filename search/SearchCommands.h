#pragma once

#include <optional>

class Editor;

// Ctrl+F: the Find dialog over the active document.
void FindCommand(Editor &editor);
// F3: the next step of the last search, or the dialog when nothing was searched yet.
void FindNextCommand(Editor &editor);
// One search step on the active document, with the run-wide search settings; a given
// direction (1 down, 0 up) takes the place of theirs. False when nothing was found.
bool FindNext(Editor &editor, std::optional<int> direction = std::nullopt);
