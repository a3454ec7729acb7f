#pragma once

#include <QList>

class Desktop;
class QMdiArea;
class RecentFiles;
class frmNotePad;
struct FileDialog;
struct RunState;

// Everything a command may do to the editor, and nothing more. The frame is the one real
// implementation; a test can give a command a small one of its own, with no frame at all.
class Editor {
public:
    virtual ~Editor() = default;

    // Message boxes, file dialogs, clipboard and pointer.
    virtual Desktop &Services() const = 0;
    // The document registry, the search settings and the run-wide flags.
    virtual RunState &State() = 0;
    // The one Open/Save dialog of the run.
    virtual FileDialog &SharedFileDialog() = 0;
    virtual RecentFiles &Recent() = 0;

    // The active document window, or nullptr.
    virtual frmNotePad *ActiveDocument() const = 0;
    // The open documents in slot order.
    virtual QList<frmNotePad *> OpenDocuments() const = 0;
    // The slot's window, made (or made again for a reused slot) when it has none; nullptr for a
    // slot outside the registry.
    virtual frmNotePad *DocumentWindows(int slot) = 0;
    // A new untitled document in the lowest free slot, shown and active.
    virtual frmNotePad *NewDocument() = 0;
    // Shows a document window and makes it the active one.
    virtual void ShowDocument(frmNotePad *document) = 0;
    virtual void ShowDocumentButtons() = 0;
    // The document's text is in its file now.
    virtual void DocumentSaved(frmNotePad &document) = 0;
    // Where the document windows are, for the commands that arrange them.
    virtual QMdiArea *MdiArea() const = 0;
};
