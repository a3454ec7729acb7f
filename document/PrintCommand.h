#pragma once

#include "printing/PrintJob.h"

class Editor;
class frmNotePad;

// How the user chose to print (ｵﾌﾟｼｮﾝ); both off at first.
struct PrintChoices {
    bool dialog = false;  // the system's print dialog instead of the question whole/selection
    bool heading = false; // the name and the date at the top of each page, its number at the foot
};

// Print: asks whole document or selection, then prints to the default printer on JIS B5; with
// the dialog chosen, the system's print dialog says printer, paper, pages and copies instead.
// Long jobs show their progress and may be cancelled; a cancelled job sends nothing.
void PrintCommand(Editor &editor, frmNotePad &document, const PrintChoices &choices = {});
// The same, the question's answer printed by engine (the print dialog is not shown).
void PrintCommand(Editor &editor, frmNotePad &document, const PrintEngine &engine, const PrintChoices &choices = {});

// Print preview: the whole document on the pages the next print would make, with zoom, one or
// two pages side by side, and print from there. Works with no printer, on the default paper.
void PrintPreviewCommand(Editor &editor, frmNotePad &document, const PrintChoices &choices = {});
