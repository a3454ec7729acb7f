#pragma once

#include "fileaccess/FileStamp.h"
#include "document/TextModel.h"
#include "encoding/TextEncoding.h"

#include <QString>
#include <optional>

class Editor;
class frmNotePad;

// How a document starts: new and untitled, named for a file, or given back from a copy.
struct DocumentSetup {
    // The registry slot; 0 takes the lowest free one.
    int slot = 0;
    // The file Save writes to; none for an untitled document.
    QString path;
    // Empty: "無題:N" for an untitled document, the path upper-cased for a file.
    QString title;
    // What the file was when read; none when nothing was read from it as it is now.
    std::optional<FileStamp> stamp;
    // For a new document: its encoding and the kind of break Enter types. A file's come with
    // its text.
    std::optional<TextEncoding> encoding;
    std::optional<LineBreak> typedBreak;
};

// The one way a document comes to be: takes the slot, makes its window, sets the document up,
// shows the window as the active one and counts the document unchanged. The text, if any, is
// the caller's to set next: a window is shown before its text, or a long text would be laid out
// at a width it does not keep.
frmNotePad &MakeDocument(Editor &editor, const DocumentSetup &setup);
