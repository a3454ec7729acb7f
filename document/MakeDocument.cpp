/*
 * Builds a document window from a DocumentSetup: takes its slot, tags the window with it, applies
 * the path, stamp, title, encoding and typed break, then shows the window counted as unchanged.
 */
#include "document/MakeDocument.h"

#include "document/Document.h"
#include "document/Editor.h"
#include "document/frmNotePad.h"
#include "state/RunState.h"

frmNotePad &MakeDocument(Editor &editor, const DocumentSetup &setup)
{
    RunState &state = editor.State();
    // Any slot of 0 or below takes one from the registry; slot 3 gives the window the tag "3" and,
    // untitled, the title 無題:3.
    const int slot = setup.slot > 0 ? setup.slot : state.Registry.AllocateDocumentSlot();
    frmNotePad &window = *editor.DocumentWindows(slot);
    window.SetTag(QString::number(slot));
    Document &document = window.Doc();
    if (setup.path.isEmpty()) {
        document.SetTitle(setup.title.isEmpty() ? QStringLiteral("無題:") + QString::number(slot) : setup.title);
    } else {
        document.SetFilePath(setup.path);
        document.SetDiskStamp(setup.stamp);
        document.SetTitle(setup.title.isEmpty() ? setup.path.toUpper() : setup.title);
    }
    if (setup.encoding)
        document.SetEncoding(*setup.encoding);
    if (setup.typedBreak)
        document.SetTypedBreak(*setup.typedBreak);
    document.SetChanged(false);
    editor.ShowDocument(&window);
    return window;
}
