#pragma once

#include "printing/PageLayout.h"
#include "vertical/VerticalLayout.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

class QPrinter;

// The font's size in points, for a font sized in points or in pixels of the screen.
qreal VerticalEm(const QFont &font);
// The body of a paper (without its margins), in points.
QSizeF VerticalBody(const Paper &paper);

// Gives the printer the paper, lays the text out vertically on it and draws every page. Empty
// on success, otherwise why not everything reached the printer.
std::optional<QString> PrintVertical(QPrinter &printer, const QString &text, const QFont &font,
                                     VerticalLayout::Style style, const Paper &paper = Paper());
// Into a PDF file, or on the system's default printer by way of one; the text read back from the
// PDF is the text's characters in reading order.
std::optional<QString> PrintVerticalToPdfFile(const QString &path, const QString &text, const QFont &font,
                                              VerticalLayout::Style style, const Paper &paper = Paper());
std::optional<QString> PrintVerticalToDefaultPrinter(const QString &text, const QFont &font,
                                                     VerticalLayout::Style style, const Paper &paper = Paper());
// The same on the paper the printer holds now (a preview's or a dialog's choice).
std::optional<QString> DrawVertical(QPrinter &printer, const QString &text, const QFont &font,
                                    VerticalLayout::Style style);
