#include "printing/PageLayout.h"

#include "longwork/WorkProgress.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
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

PageLayout::PageLayout(QString text, QFont font, Paper paper, std::optional<PageHeading> heading)
    : m_text(std::move(text))
    , m_font(std::move(font))
    , m_paper(std::move(paper))
    , m_heading(std::move(heading))
{
}

QString PageLayout::DrawnText() const
{
    if (!m_heading)
        return m_text;
    return m_text + m_heading->title + m_heading->date + QStringLiteral("0123456789 /");
}

QString PageLayout::Cancelled()
{
    return QStringLiteral("印刷をｷｬﾝｾﾙしました。");
}

bool PageLayout::IsCancel(const std::optional<QString> &result)
{
    return result && *result == Cancelled();
}

void PageLayout::ApplyTo(QPrinter &printer) const
{
    printer.setPageSize(m_paper.size);
    printer.setPageOrientation(m_paper.orientation);
    printer.setPageMargins(m_paper.marginsMm, QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Veltrin"));
}

std::optional<QString> PageLayout::Print(QPrinter &printer, WorkProgress *progress) const
{
    ApplyTo(printer);
    return Draw(printer, progress);
}

std::optional<QString> PageLayout::Draw(QPrinter &printer, WorkProgress *progress) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません。").arg(printerName(printer));

    // The text area keeps CR LF (or a lone CR) as line breaks; the layout wants LF.
    QString plain = m_text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain += QLatin1Char('\n');

    const QFont font = printableFont(m_font);
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    // Metrics of the printer, not of the screen, so that what is laid out is what is printed.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    // The same breaking as the text box's wrap: a line with no space in it (Japanese text, a long
    // path) still wraps, and never before a closing bracket, 、 or 。.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab goes to the next stop of eight columns. The layout takes the distance in the units
    // of the screen and scales it to the printer itself, so it is measured there.
    option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    document.setDefaultTextOption(option);
    document.setDocumentMargin(0);
    document.setPlainText(plain);

    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    // The heading takes a band at the top and one at the foot, a line and a half of its font
    // each, out of the text's area.
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.8);
    const QFontMetricsF smallMetrics(small, &printer);
    const qreal band = m_heading ? smallMetrics.height() * 1.5 : 0;
    const QSizeF body(page.width(), page.height() - 2 * band);
    if (body.height() <= smallMetrics.height()) {
        painter.end();
        return QStringLiteral("用紙に文字を印刷する余地がありません。");
    }
    document.setPageSize(body);
    // The line break that follows the text leaves an empty last line; alone on a page of its own
    // it would come out as a blank sheet.
    int pages = document.pageCount();
    const QTextBlock end = document.lastBlock();
    if (pages > 1 && end.text().isEmpty() && end.previous().isValid()) {
        const qreal bottom = document.documentLayout()->blockBoundingRect(end.previous()).bottom();
        pages = qBound(1, int(std::ceil((bottom - 0.5) / body.height())), pages);
    }
    // The pages the printer was asked for (a range chosen in the print dialog), else all.
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = range ? qMin(printer.fromPage(), pages) - 1 : 0;
    const int last = range && printer.toPage() > 0 ? qMin(printer.toPage(), pages) - 1 : pages - 1;
    for (int pageNumber = first; pageNumber <= last; ++pageNumber) {
        if (progress) {
            progress->Report(pageNumber - first, last - first + 1);
            if (progress->CancelRequested()) {
                // What was drawn goes nowhere: the caller sends nothing.
                printer.abort();
                painter.end();
                return Cancelled();
            }
        }
        if (pageNumber > first && !printer.newPage()) {
            painter.end();
            return QStringLiteral("プリンタ「%1」で改ページできませんでした。").arg(printerName(printer));
        }
        if (m_heading) {
            painter.save();
            painter.setFont(small);
            const QRectF top(0, 0, page.width(), smallMetrics.height());
            const QString date = m_heading->date;
            const qreal dateWidth = smallMetrics.horizontalAdvance(date);
            const QString title = smallMetrics.elidedText(m_heading->title, Qt::ElideMiddle,
                                                          qMax<qreal>(0, page.width() - dateWidth - smallMetrics.height()));
            painter.drawText(top, Qt::AlignLeft | Qt::AlignTop, title);
            painter.drawText(top, Qt::AlignRight | Qt::AlignTop, date);
            const QRectF foot(0, page.height() - smallMetrics.height(), page.width(), smallMetrics.height());
            painter.drawText(foot, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1 / %2").arg(pageNumber + 1).arg(pages));
            painter.restore();
        }
        const QRectF view(0, pageNumber * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, band - view.top());
        painter.setClipRect(view);
        // The layout draws every line that touches the rectangle, so a line that begins right at
        // a page break would also come out at the foot of the page before; half a pixel in from
        // each edge leaves it to its own page.
        document.drawContents(&painter, view.adjusted(0, 0.5, 0, -0.5));
        painter.restore();
    }
    if (progress)
        progress->Report(last - first + 1, last - first + 1);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("プリンタ「%1」への送信に失敗しました。").arg(printerName(printer));
    return std::nullopt;
}
