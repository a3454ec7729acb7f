#include "document/PrintCommand.h"

#include "desktop/Desktop.h"
#include "fileaccess/FileReading.h"
#include "desktop/PrintServer.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextOption>

namespace {

// How long the print server may take over any one step before the printer counts as unreachable.
constexpr int kPrintServerTimeoutMs = 3000;
// Far beyond the pages of the largest text the editor opens.
constexpr qint64 kLargestJob = qint64(1) << 30;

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

std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font)
{
    // Japanese B5, 182 x 257 mm (ISO B5 is smaller), upright.
    printer.setPageSize(QPageSize(QPageSize::JisB5));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Veltrin"));

    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません。").arg(printerName(printer));

    // The text area keeps CR LF (or a lone CR) as line breaks; the layout wants LF.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain += QLatin1Char('\n');

    QTextDocument document;
    document.setUndoRedoEnabled(false);
    // Metrics of the printer, not of the screen, so that what is laid out is what is printed.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(printableFont(font));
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

std::optional<QString> PrintToDefaultPrinter(const QString &text, const QFont &font)
{
    // First a quick word with the print server, which tells a silent or broken one clearly.
    if (std::optional<QString> unreachable = PrintServerUnreachable(kPrintServerTimeoutMs))
        return unreachable;
    const DefaultPrinter printer = FindDefaultPrinter(kPrintServerTimeoutMs);
    if (!printer.failure.isEmpty())
        return printer.failure;
    if (printer.name.isEmpty())
        return QStringLiteral("既定のプリンタが設定されていません。");

    // The pages are made here, where nothing waits on the server, and go to it as one PDF.
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを作れません: %1").arg(folder.errorString());
    const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
    if (std::optional<QString> failure = PrintToPdfFile(pdf, text, font))
        return failure;
    const ReadResult pages = ReadWholeFile(pdf, kLargestJob);
    if (!pages.ok())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを読めません: %1").arg(pages.error);
    return SendPdfJob(printer.name, QStringLiteral("Veltrin"), pages.bytes,
                      {{"media", "jis_b5_182x257mm"}, {"orientation-requested", "3"}}, kPrintServerTimeoutMs);
}

std::optional<QString> PrintToPdfFile(const QString &path, const QString &text, const QFont &font)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return PrintText(printer, text, font);
}

void PrintCommand(Editor &editor, frmNotePad &document)
{
    PrintCommand(editor, document, PrintToDefaultPrinter);
}

void PrintCommand(Editor &editor, frmNotePad &document, const PrintEngine &engine)
{
    Desktop &services = editor.Services();
    const QString answer = services.AskForText(
        QStringLiteral("1 全体  2 選択範囲 3 ｷｬﾝｾﾙ   選んでください"), QStringLiteral("1"));
    QString text;
    if (answer == QLatin1String("1")) {
        text = document.Text1->Text();
    } else if (answer == QLatin1String("2")) {
        // The selection goes by way of the clipboard and stays there afterwards.
        services.ClipboardClear();
        services.ClipboardSetText(document.Text1->SelText());
        text = services.ClipboardGetText();
    } else {
        return;
    }
    // A missing or refusing printer is reported and the editor carries on with every document.
    services.SetBusyPointer(true);
    const std::optional<QString> failure = engine(text, document.Text1->font());
    services.SetBusyPointer(false);
    if (failure)
        services.MessageBox(QStringLiteral("印刷できません。\r\n") + *failure, MsgStyle::Warning,
                            Desktop::ApplicationTitle());
}
