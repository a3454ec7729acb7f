#pragma once

#include "desktop/TextEncoding.h"

#include <QString>

class frmVeltrin;
class frmNotePad;

// Open, load and save: every file a document is read from or written to passes here.

// The Open command of both menu bars and the toolbar.
void OpenCommand(frmVeltrin &frame);
// What the Open command does with the path once chosen: the size limit, the load, the recent
// list and the document buttons. Also the way for files named on the command line or dropped.
void OpenPath(frmVeltrin &frame, const QString &path);
// A new window for the file at path; nullptr when it cannot be opened (the user was told).
frmNotePad *LoadDocument(frmVeltrin &frame, const QString &path);
// The save dialog starting on name; empty text when cancelled.
QString AskSaveFileName(frmVeltrin &frame, const QString &name);
// Writes the document to path; true when the whole file was written.
bool WriteDocument(frmVeltrin &frame, frmNotePad &document, const QString &path);
void SaveCommand(frmVeltrin &frame, frmNotePad &document);
void SaveAsCommand(frmVeltrin &frame, frmNotePad &document);
// Yes in the close question: true when the document was saved and may close.
bool SaveForClose(frmVeltrin &frame, frmNotePad &document);

// The encoding the next save writes in; the text stays as it is and the document counts as
// changed. A character the new encoding cannot hold is refused by that save, not here.
void ChooseEncodingCommand(frmVeltrin &frame, frmNotePad &document, TextEncoding encoding);
// Reads the document's file again as encoding, in place of its text, for a file whose encoding
// was guessed wrong. Unsaved changes are asked about first, as when closing. True when the text
// was read again.
bool ReopenCommand(frmVeltrin &frame, frmNotePad &document, TextEncoding encoding);
