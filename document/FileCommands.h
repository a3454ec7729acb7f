#pragma once

#include "encoding/TextEncoding.h"

#include <QString>

class Editor;
class frmNotePad;

// Open, load and save: every file a document is read from or written to passes here.

// How much the Open command takes: its own limit of 65,000 bytes, or, as the user may choose,
// any file a recent entry would load.
enum class OpenLimit { Classic, AsRecentEntry };

// The Open command of both menu bars and the toolbar.
void OpenCommand(Editor &editor, OpenLimit limit = OpenLimit::Classic);
// What the Open command does with the path once chosen: the size limit, the load, the recent
// list and the document buttons.
void OpenPath(Editor &editor, const QString &path, OpenLimit limit = OpenLimit::Classic);
// A file named on the command line, dropped or handed over by a later start: loaded as a recent
// entry loads it (any size up to the guard), offered to the recent list, the document buttons
// back. A name with nothing behind it yet becomes an empty document of that name, which its
// first Save writes; nothing is made on disk before.
void OpenGivenFile(Editor &editor, const QString &path);
// Several at once (the command line, a hand-over from a second start): each as OpenGivenFile,
// but those that cannot be opened are named together in one message at the end.
void OpenGivenFiles(Editor &editor, const QStringList &paths);
// A new window for the file at path; nullptr when it cannot be opened (the user was told).
// Also nullptr when the user cancelled a long read: nothing was opened then, nothing told.
frmNotePad *LoadDocument(Editor &editor, const QString &path);
// The save dialog starting on name; empty text when cancelled.
QString AskSaveFileName(Editor &editor, const QString &name);
// Writes the document to path; true when the whole file was written.
bool WriteDocument(Editor &editor, frmNotePad &document, const QString &path);
void SaveCommand(Editor &editor, frmNotePad &document);
void SaveAsCommand(Editor &editor, frmNotePad &document);
// Yes in the close question: true when the document was saved and may close.
bool SaveForClose(Editor &editor, frmNotePad &document);
// Asked before a document window closes: a changed document offers to be saved first. True when
// the close is refused (Cancel, or a save that did not happen).
bool CloseQuestion(Editor &editor, frmNotePad &document);
// A recent-file entry chosen in the frame's File menu (fromFrame) or in a document's.
void OpenRecentFile(Editor &editor, const QString &path, bool fromFrame);

// The encoding the next save writes in; the text stays as it is and the document counts as
// changed. A character the new encoding cannot hold is refused by that save, not here.
void ChooseEncodingCommand(Editor &editor, frmNotePad &document, TextEncoding encoding);
// Reads the document's file again as encoding, in place of its text, for a file whose encoding
// was guessed wrong. Unsaved changes are asked about first, as when closing. True when the text
// was read again.
bool ReopenCommand(Editor &editor, frmNotePad &document, TextEncoding encoding);
