#pragma once

#include <QString>
#include <optional>

class Editor;

// Ctrl+H: the Replace dialog over the active document, its search text the last one
// searched for.
void ReplaceCommand(Editor &editor);
// The Replace button: replaces the selection when it is the search text (by the match-case
// setting), then finds the next match towards the end.
void ReplaceNext(Editor &editor, const QString &replacement);
// Every match in the whole text, as one change that one undo takes back. The count is left on
// the document for its status bar; with no match the Find dialog's not-found message shows.
// The matches are looked for on a thread of their own, with a progress window when that takes
// long; ｷｬﾝｾﾙ leaves the document as it was and gives 0.
int ReplaceAll(Editor &editor, const QString &replacement);
// すべての文書で置換: Replace All in every open document, one undo step in each, the total left
// on the active document. A document held by long work is left alone and named in the note.
// Gives the number of strings replaced.
int ReplaceAllDocuments(Editor &editor, const QString &replacement);

// Ctrl+G: asks for a line number and puts the caret at the start of that line.
void GoToLineCommand(Editor &editor);
// The line asked for, when answer is a whole number from 1 to lineCount (spaces around it and
// full-width digits allowed).
std::optional<int> ParseLineNumber(const QString &answer, int lineCount);
