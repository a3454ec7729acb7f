#pragma once

#include <QPageLayout>
#include <QPageSize>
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

// What a print dialog (or the preview's print) chose, as a value that work on another thread can
// keep: where the pages go, the paper and its orientation, the pages and the copies.
struct PrintTarget {
    QString printer; // the printer's name, when the pages go to one
    QString file;    // the PDF file to write instead, when one was chosen
    QPageSize pageSize = QPageSize(QPageSize::JisB5);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    int fromPage = 0; // 1-based; 0 for every page
    int toPage = 0;

    static PrintTarget From(const QPrinter &printer);
};

// The pages on the chosen printer or file, on the chosen paper (with the layout's margins).
std::optional<QString> PrintAsChosen(const PrintTarget &target, const PageLayout &layout, WorkProgress *progress = nullptr);

// Why the print server cannot be talked to now (it stalls, trickles or hangs up), in words; empty
// when it answers or is plainly not there. The toolkit's print dialog and preview ask the server
// themselves and would wait on a silent one for minutes, so they are shown only after this.
std::optional<QString> PrintServerStalls();

// Pages drawn by the caller onto a printer it gives its paper (the vertical pages): empty on
// success, otherwise why not everything was drawn. drawn is everything the pages show and font
// the font they were drawn in, for the PDF's text to copy out as drawn (see PdfText.h).
using PageDrawer = std::function<std::optional<QString>(QPrinter &printer)>;
// Into a PDF file, or on the system's default printer by way of one, on paper.
std::optional<QString> PrintPagesToPdfFile(const QString &path, const PageDrawer &draw, const QString &drawn,
                                           const QFont &font);
std::optional<QString> PrintPagesToDefaultPrinter(const PageDrawer &draw, const QString &drawn, const QFont &font,
                                                  const QPageSize &paper, QPageLayout::Orientation orientation,
                                                  WorkProgress *progress = nullptr);
// On the printer or file chosen in a print dialog; draw gives the printer the chosen paper, and
// is asked for the chosen pages only. A cancel heard by draw's own progress sends nothing.
std::optional<QString> PrintPagesAsChosen(const PrintTarget &target, const PageDrawer &draw, const QString &drawn,
                                          const QFont &font, WorkProgress *progress = nullptr);

// Where the print command sends its pages; the default printer unless a caller says otherwise.
using PrintEngine = std::function<std::optional<QString>(const PageLayout &layout, WorkProgress *progress)>;
