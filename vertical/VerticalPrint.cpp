/*
 * Lays a text out vertically and draws it on a QPrinter. Its entry points cover a given printer, a
 * PDF file, the default printer and a dialog's choice, and each passes PrintVertical to the
 * printing helpers as a callback. PrintVertical applies the paper to the printer, and DrawVertical
 * then makes a VerticalPage from the printer's paint rectangle. It builds the VerticalLayout with
 * that page's geometry and paints the requested pages. Each result is empty on success, or else a
 * message saying what failed.
 */
#include "vertical/VerticalPrint.h"

#include "longwork/WorkProgress.h"
#include "printing/PrintJob.h"
#include "vertical/VerticalGlyphs.h"
#include "vertical/VerticalPage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

// The point size wins. A pixel size is turned into points at the primary screen's vertical logical
// DPI, or 96 without a screen, so 14 px at 96 DPI gives 10.5 pt. A font with neither size gives
// 10.5.
qreal VerticalEm(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / dpi : 10.5;
}

QSizeF VerticalBody(const Paper &paper)
{
    // The paper's size, orientation and millimetre margins make a page layout whose paint
    // rectangle, the area inside the margins, is given in points.
    const QPageLayout layout(paper.size, paper.orientation, paper.marginsMm, QPageLayout::Millimeter);
    return layout.paintRect(QPageLayout::Point).size();
}

std::optional<QString> PrintVertical(QPrinter &printer, const QString &text, const QFont &font,
                                     VerticalLayout::Style style, const Paper &paper, WorkProgress *progress)
{
    PageLayout(QString(), font, paper).ApplyTo(printer);
    return DrawVertical(printer, text, font, style, progress);
}

std::optional<QString> PrintVerticalToPdfFile(const QString &path, const QString &text, const QFont &font,
                                              VerticalLayout::Style style, const Paper &paper)
{
    return PrintPagesToPdfFile(
        path, [&](QPrinter &printer) { return PrintVertical(printer, text, font, style, paper); }, text, font);
}

std::optional<QString> PrintVerticalToDefaultPrinter(const QString &text, const QFont &font,
                                                     VerticalLayout::Style style, const Paper &paper,
                                                     WorkProgress *progress)
{
    return PrintPagesToDefaultPrinter(
        [&](QPrinter &printer) { return PrintVertical(printer, text, font, style, paper, progress); }, text, font,
        paper.size, paper.orientation, progress);
}

std::optional<QString> PrintVerticalAsChosen(const PrintTarget &target, const QString &text, const QFont &font,
                                             VerticalLayout::Style style, WorkProgress *progress)
{
    // Only the size and orientation come from the target; the margins keep Paper's defaults.
    Paper paper;
    paper.size = target.pageSize;
    paper.orientation = target.orientation;
    return PrintPagesAsChosen(
        target, [&](QPrinter &printer) { return PrintVertical(printer, text, font, style, paper, progress); }, text,
        font, progress);
}

std::optional<QString> DrawVertical(QPrinter &printer, const QString &text, const QFont &font,
                                    VerticalLayout::Style style, WorkProgress *progress)
{
    const QString name = printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
    // The body, em, sheet and layout are all worked out from the printer's current page layout, so
    // the layout's geometry is the sheet's and the text is laid out anew for this paper.
    const QSizeF body = printer.pageLayout().paintRect(QPageLayout::Point).size();
    const qreal em = VerticalEm(font);
    const VerticalPage sheet(body, em, style);
    const VerticalLayout layout(text, style, sheet.Geometry());
    VerticalGlyphs glyphs(font, sheet.Cell());
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません。").arg(name);
    // Drawn in points, whatever the printer's resolution.
    const qreal scale = printer.resolution() / 72.0;
    // The pages the printer was asked for (a range chosen in the print dialog), else all.
    const int pages = layout.PageCount();
    // Page numbers count from 1 and are clamped to the layout: asking for 2 to 9 of 5 pages draws
    // indexes 1 to 4. A toPage of 0 means up to the last page.
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = range ? qMax(0, qMin(printer.fromPage(), pages) - 1) : 0;
    const int last = range && printer.toPage() > 0 ? qMin(printer.toPage(), pages) - 1 : pages - 1;
    for (int page = first; page <= last; ++page) {
        // Progress hears of the pages done before each page is drawn, so a cancel takes effect
        // before the next page starts.
        if (progress) {
            progress->Report(page - first, last - first + 1);
            if (progress->CancelRequested()) {
                // What was drawn goes nowhere: the caller sends nothing.
                printer.abort();
                painter.end();
                return PageLayout::Cancelled();
            }
        }
        // Every page after the first needs a new page first; the painter is ended before the
        // failure is reported.
        if (page > first && !printer.newPage()) {
            painter.end();
            return QStringLiteral("プリンタ「%1」で改ページできませんでした。").arg(name);
        }
        painter.save();
        // Drawing is in points, so at 1200 DPI each point is 16.67 device units. keepText is true,
        // so substituted vertical glyphs are drawn as characters that can be read back.
        painter.scale(scale, scale);
        sheet.Paint(painter, QPointF(0, 0), text, layout, page, font, glyphs, nullptr, true);
        painter.restore();
    }
    if (progress)
        progress->Report(last - first + 1, last - first + 1);
    // A failing end, or a printer left in its error state, is reported as a failed send.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("プリンタ「%1」への送信に失敗しました。").arg(name);
    return std::nullopt;
}
