#pragma once

class frmVeltrin;
class frmNotePad;

// Clipboard commands on the active document; the toolbar calls them too.
void EditCut(frmVeltrin &frame);
void EditCopy(frmVeltrin &frame);
void EditPaste(frmVeltrin &frame);
// Commands of one document window's Edit menu.
void EditDelete(frmNotePad &document);
void EditSelectAll(frmNotePad &document);
void EditInsertTime(frmNotePad &document);
// A double-click in the text inserts the clipboard's text in front of the word.
void DoubleClickPaste(frmNotePad &document);
