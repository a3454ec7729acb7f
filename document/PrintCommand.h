#pragma once

class frmVeltrin;
class frmNotePad;

// Print: asks whole document or selection, then prints to the default printer.
void PrintCommand(frmVeltrin &frame, frmNotePad &document);
