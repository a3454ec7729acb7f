#include "printing/PageLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>

#include <utility>

namespace {

// A text area's font may be sized in pixels of the screen; on a printer of 600 dpi that would
// come out a quarter of the size, so it is turned into points first.
QFont printableFont(const QFont &font)
{
    QFont result = font;
    if (font.pixelSize() > 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        result.setPointSizeF(font.pixelSize() * 72.0 / dpi);
    }
    return result;
}

QString printerName(const QPrinter &printer)
{
    return printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
}

} // namespace

PageLayout::PageLayout(QString text, QFont font, Paper paper)
    : m_text(std::move(text))
    , m_font(std::move(font))
    , m_paper(std::move(paper))
{
}

void PageLayout::ApplyTo(QPrinter &printer) const
{
    printer.setPageSize(m_paper.size);
    printer.setPageOrientation(m_paper.orientation);
    printer.setPageMargins(m_paper.marginsMm, QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Veltrin"));
}

std::optional<QString> PageLayout::Print(QPrinter &printer) const
{
    ApplyTo(printer);
    return Draw(printer);
}

std::optional<QString> PageLayout::Draw(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません。").arg(printerName(printer));

    // The text area keeps CR LF (or a lone CR) as line breaks; the layout wants LF.
    QString plain = m_text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain += QLatin1Char('\n');

    QTextDocument document;
    document.setUndoRedoEnabled(false);
    // Metrics of the printer, not of the screen, so that what is laid out is what is printed.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(printableFont(m_font));
    QTextOption option = document.defaultTextOption();
    // A line with no space in it (Japanese text, a long path) still wraps instead of running off.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setPlainText(plain);

    const QSizeF body = printer.pageRect(QPrinter::DevicePixel).size();
    document.setPageSize(body);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return QStringLiteral("プリンタ「%1」で改ページできませんでした。").arg(printerName(printer));
        }
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        // The layout draws every line that touches the rectangle, so a line that begins right at
        // a page break would also come out at the foot of the page before; half a pixel in from
        // each edge leaves it to its own page.
        document.drawContents(&painter, view.adjusted(0, 0.5, 0, -0.5));
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("プリンタ「%1」への送信に失敗しました。").arg(printerName(printer));
    return std::nullopt;
}
