#pragma once

#include <QString>
#include <functional>
#include <optional>

class QFont;
class QPrinter;
class Editor;
class frmNotePad;

// Puts a text on JIS B5 portrait pages in the given font: long lines wrap, and a new page
// starts where the text runs past one. A line break follows the text. Empty result on
// success, otherwise why nothing (or not everything) reached the printer.
std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font);

// The same on the system's default printer; fails cleanly when there is none.
std::optional<QString> PrintToDefaultPrinter(const QString &text, const QFont &font);

// The same into a PDF file instead of a printer.
std::optional<QString> PrintToPdfFile(const QString &path, const QString &text, const QFont &font);

// Where the print command sends its text; the default printer unless a caller says otherwise.
using PrintEngine = std::function<std::optional<QString>(const QString &text, const QFont &font)>;

// Print: asks whole document or selection, then prints to the default printer.
void PrintCommand(Editor &editor, frmNotePad &document);
void PrintCommand(Editor &editor, frmNotePad &document, const PrintEngine &engine);
