#pragma once

#include "printing/PageLayout.h"
#include "vertical/VerticalLayout.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

class QPrinter;
class WorkProgress;
struct PrintTarget;

// The font's size in points, for a font sized in points or in pixels of the screen.
qreal VerticalEm(const QFont &font);
// The body of a paper (without its margins), in points.
QSizeF VerticalBody(const Paper &paper);

// Gives the printer the paper, lays the text out vertically on it and draws every page. Empty
// on success, otherwise why not everything reached the printer. progress, when given, hears of
// each page drawn, and a cancel there stops the drawing between two pages (the result says so).
std::optional<QString> PrintVertical(QPrinter &printer, const QString &text, const QFont &font,
                                     VerticalLayout::Style style, const Paper &paper = Paper(),
                                     WorkProgress *progress = nullptr);
// Into a PDF file, or on the system's default printer by way of one; the text read back from the
// PDF is the text's characters in reading order.
std::optional<QString> PrintVerticalToPdfFile(const QString &path, const QString &text, const QFont &font,
                                              VerticalLayout::Style style, const Paper &paper = Paper());
std::optional<QString> PrintVerticalToDefaultPrinter(const QString &text, const QFont &font,
                                                     VerticalLayout::Style style, const Paper &paper = Paper(),
                                                     WorkProgress *progress = nullptr);
// On the printer or file chosen in the print dialog, laid out anew on its paper and orientation.
std::optional<QString> PrintVerticalAsChosen(const PrintTarget &target, const QString &text, const QFont &font,
                                             VerticalLayout::Style style, WorkProgress *progress = nullptr);
// The same on the paper the printer holds now (a preview's or a dialog's choice), only the pages
// of the printer's range when it has one.
std::optional<QString> DrawVertical(QPrinter &printer, const QString &text, const QFont &font,
                                    VerticalLayout::Style style, WorkProgress *progress = nullptr);
