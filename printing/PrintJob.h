#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFont;
class QPrinter;

// Where printed pages go. Each lays the text out on the default paper (see PageLayout.h).
// Empty result on success, otherwise why nothing (or not everything) reached the printer.

// On the given printer.
std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font);

// On the system's default printer; fails cleanly when there is none.
std::optional<QString> PrintToDefaultPrinter(const QString &text, const QFont &font);

// Into a PDF file instead of a printer.
std::optional<QString> PrintToPdfFile(const QString &path, const QString &text, const QFont &font);

// Pages drawn by the caller onto a printer (which it gives its paper): empty on success,
// otherwise why not everything reached the printer.
using PageDrawer = std::function<std::optional<QString>(QPrinter &printer)>;
// Into a PDF file, or on the system's default printer by way of one.
std::optional<QString> PrintPagesToPdfFile(const QString &path, const PageDrawer &draw);
std::optional<QString> PrintPagesToDefaultPrinter(const PageDrawer &draw);

// Where the print command sends its text; the default printer unless a caller says otherwise.
using PrintEngine = std::function<std::optional<QString>(const QString &text, const QFont &font)>;
