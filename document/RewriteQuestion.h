#pragma once

class Editor;
class frmNotePad;

// What the user wants when a save would write other bytes than the file held as read.
enum class RewriteAnswer {
    Save,   // write the text as it is
    Reopen, // read the file again in the encoding that reads it faithfully; nothing is written
    Cancel, // write nothing
};

// Asked at the first save of a document whose file, as read, would not be written back as the
// same bytes (most often a wrong guess of its encoding): it says so, names the encoding, and
// offers the encoding that reads the file faithfully, when there is one. Asked once; Save when
// there is nothing to ask.
RewriteAnswer AskBeforeRewrite(Editor &editor, frmNotePad &document);
