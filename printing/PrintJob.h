#pragma once

#include <QString>

#include <functional>
#include <optional>

class PageLayout;
class QFont;
class QPrinter;
class WorkProgress;

// Where printed pages go. Empty result on success, otherwise why nothing (or not everything)
// reached the printer. Every page is first made as a PDF of our own, whose text copies out as it
// was typed (see PdfText.h); progress, when given, hears of each page made and may cancel, and a
// cancelled job sends nothing.

// On the given printer, on the paper of the default layout.
std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font);

// On the system's default printer, on the layout's paper; fails cleanly when there is none.
std::optional<QString> PrintToDefaultPrinter(const QString &text, const QFont &font);
std::optional<QString> PrintToDefaultPrinter(const PageLayout &layout, WorkProgress *progress = nullptr);

// Into a PDF file instead of a printer, on the layout's paper.
std::optional<QString> PrintToPdfFile(const QString &path, const QString &text, const QFont &font);
std::optional<QString> PrintToPdfFile(const QString &path, const PageLayout &layout, WorkProgress *progress = nullptr);

// As a print dialog (or the preview's print) set up chosen: its printer or file, its paper,
// orientation, page range and copies.
std::optional<QString> PrintAsChosen(const QPrinter &chosen, const PageLayout &layout, WorkProgress *progress = nullptr);

// Where the print command sends its pages; the default printer unless a caller says otherwise.
using PrintEngine = std::function<std::optional<QString>(const PageLayout &layout, WorkProgress *progress)>;
