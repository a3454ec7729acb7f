#include "vertical/VerticalPrint.h"

#include "printing/PrintJob.h"
#include "vertical/VerticalGlyphs.h"
#include "vertical/VerticalPage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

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
    const QPageLayout layout(paper.size, paper.orientation, paper.marginsMm, QPageLayout::Millimeter);
    return layout.paintRect(QPageLayout::Point).size();
}

std::optional<QString> PrintVertical(QPrinter &printer, const QString &text, const QFont &font,
                                     VerticalLayout::Style style, const Paper &paper)
{
    PageLayout(QString(), font, paper).ApplyTo(printer);
    return DrawVertical(printer, text, font, style);
}

std::optional<QString> PrintVerticalToPdfFile(const QString &path, const QString &text, const QFont &font,
                                              VerticalLayout::Style style, const Paper &paper)
{
    return PrintPagesToPdfFile(
        path, [&](QPrinter &printer) { return PrintVertical(printer, text, font, style, paper); }, text, font);
}

std::optional<QString> PrintVerticalToDefaultPrinter(const QString &text, const QFont &font,
                                                     VerticalLayout::Style style, const Paper &paper)
{
    return PrintPagesToDefaultPrinter([&](QPrinter &printer) { return PrintVertical(printer, text, font, style, paper); },
                                      text, font, paper.size, paper.orientation);
}

std::optional<QString> DrawVertical(QPrinter &printer, const QString &text, const QFont &font,
                                    VerticalLayout::Style style)
{
    const QString name = printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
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
    for (int page = 0; page < layout.PageCount(); ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return QStringLiteral("プリンタ「%1」で改ページできませんでした。").arg(name);
        }
        painter.save();
        painter.scale(scale, scale);
        sheet.Paint(painter, QPointF(0, 0), text, layout, page, font, glyphs, nullptr, true);
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("プリンタ「%1」への送信に失敗しました。").arg(name);
    return std::nullopt;
}
