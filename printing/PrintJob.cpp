#include "printing/PrintJob.h"

#include "fileaccess/FileReading.h"
#include "fileaccess/SafeSave.h"
#include "longwork/WorkProgress.h"
#include "printing/PageLayout.h"
#include "printing/PdfText.h"
#include "printing/PrintServer.h"

#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// How long the print server may take over any one step before the printer counts as unreachable.
constexpr int kPrintServerTimeoutMs = 3000;
// Far beyond the pages of the largest text the editor opens.
constexpr qint64 kLargestJob = qint64(1) << 30;

// The pages as a PDF file at path: on the layout's own paper, or, given a target, on the paper
// and the pages chosen there. Its text is then mended to copy out as drawn.
std::optional<QString> makePdf(const QString &path, const PageLayout &layout, const PrintTarget *target,
                               WorkProgress *progress)
{
    std::optional<QString> drawn;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        layout.ApplyTo(printer);
        if (target) {
            printer.setPageLayout(QPageLayout(target->pageSize, target->orientation, layout.PaperUsed().marginsMm,
                                              QPageLayout::Millimeter));
            if (target->fromPage > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(target->fromPage, qMax(target->fromPage, target->toPage));
            }
        }
        drawn = layout.Draw(printer, progress);
    }
    if (drawn)
        return drawn;
    const ReadResult pages = ReadWholeFile(path, kLargestJob);
    if (!pages.ok())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを読めません: %1").arg(pages.error);
    const QByteArray mended = MendPdfText(pages.bytes, layout.DrawnText(), layout.TextFont());
    if (mended == pages.bytes)
        return std::nullopt;
    return WriteWholeFile(path, mended);
}

// The job's paper by its name in the print system, for the sizes it knows by name.
QByteArray mediaName(const QPageSize &size)
{
    switch (size.id()) {
    case QPageSize::A3: return "iso_a3_297x420mm";
    case QPageSize::A4: return "iso_a4_210x297mm";
    case QPageSize::A5: return "iso_a5_148x210mm";
    case QPageSize::B5: return "iso_b5_176x250mm";
    case QPageSize::JisB5: return "jis_b5_182x257mm";
    case QPageSize::JisB4: return "jis_b4_257x364mm";
    case QPageSize::Letter: return "na_letter_8.5x11in";
    case QPageSize::Legal: return "na_legal_8.5x14in";
    default: return {};
    }
}

// The PDF at path, sent to printer; nothing once the user cancelled.
std::optional<QString> sendFile(const QString &printer, const QString &path,
                                const QList<QPair<QByteArray, QByteArray>> &options, WorkProgress *progress)
{
    if (progress && progress->CancelRequested())
        return PageLayout::Cancelled();
    const ReadResult pages = ReadWholeFile(path, kLargestJob);
    if (!pages.ok())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを読めません: %1").arg(pages.error);
    return SendPdfJob(printer, QStringLiteral("Veltrin"), pages.bytes, options, kPrintServerTimeoutMs);
}

// Checks the server, makes the PDF with make and sends it to the default printer on this paper.
std::optional<QString> toDefaultPrinter(const std::function<std::optional<QString>(const QString &pdf)> &make,
                                        const QPageSize &size, QPageLayout::Orientation orientation,
                                        WorkProgress *progress);

} // namespace

std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font)
{
    return PageLayout(text, font).Print(printer);
}

std::optional<QString> PrintToDefaultPrinter(const QString &text, const QFont &font)
{
    return PrintToDefaultPrinter(PageLayout(text, font));
}

std::optional<QString> PrintToDefaultPrinter(const PageLayout &layout, WorkProgress *progress)
{
    const Paper &paper = layout.PaperUsed();
    return toDefaultPrinter([&](const QString &pdf) { return PrintToPdfFile(pdf, layout, progress); }, paper.size,
                            paper.orientation, progress);
}

std::optional<QString> PrintPagesToPdfFile(const QString &path, const PageDrawer &draw, const QString &drawn,
                                           const QFont &font)
{
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (std::optional<QString> failure = draw(printer))
            return failure;
    }
    const ReadResult pages = ReadWholeFile(path, kLargestJob);
    if (!pages.ok())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを読めません: %1").arg(pages.error);
    const QByteArray mended = MendPdfText(pages.bytes, drawn, font);
    if (mended == pages.bytes)
        return std::nullopt;
    return WriteWholeFile(path, mended);
}

std::optional<QString> PrintPagesToDefaultPrinter(const PageDrawer &draw, const QString &drawn, const QFont &font,
                                                  const QPageSize &paper, QPageLayout::Orientation orientation,
                                                  WorkProgress *progress)
{
    return toDefaultPrinter([&](const QString &pdf) { return PrintPagesToPdfFile(pdf, draw, drawn, font); }, paper,
                            orientation, progress);
}

namespace {

std::optional<QString> toDefaultPrinter(const std::function<std::optional<QString>(const QString &pdf)> &make,
                                        const QPageSize &size, QPageLayout::Orientation orientation,
                                        WorkProgress *progress)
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
    if (std::optional<QString> failure = make(pdf))
        return failure;
    QList<QPair<QByteArray, QByteArray>> options;
    if (const QByteArray media = mediaName(size); !media.isEmpty())
        options.append(qMakePair(QByteArray("media"), media));
    options.append(qMakePair(QByteArray("orientation-requested"),
                              QByteArray(orientation == QPageLayout::Landscape ? "4" : "3")));
    return sendFile(printer.name, pdf, options, progress);
}

} // namespace

std::optional<QString> PrintToPdfFile(const QString &path, const QString &text, const QFont &font)
{
    return PrintToPdfFile(path, PageLayout(text, font));
}

std::optional<QString> PrintToPdfFile(const QString &path, const PageLayout &layout, WorkProgress *progress)
{
    return makePdf(path, layout, nullptr, progress);
}

PrintTarget PrintTarget::From(const QPrinter &printer)
{
    PrintTarget target;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        target.file = printer.outputFileName();
    else
        target.printer = printer.printerName();
    target.pageSize = printer.pageLayout().pageSize();
    target.orientation = printer.pageLayout().orientation();
    target.copies = qMax(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange) {
        target.fromPage = printer.fromPage();
        target.toPage = printer.toPage();
    }
    return target;
}

namespace {

// Makes the PDF with make and writes it to the chosen file or sends it to the chosen printer.
std::optional<QString> asChosen(const PrintTarget &target, const std::function<std::optional<QString>(const QString &pdf)> &make,
                                WorkProgress *progress)
{
    if (target.printer.isEmpty() && target.file.isEmpty())
        return QStringLiteral("既定のプリンタが設定されていません。");
    if (!target.printer.isEmpty()) {
        if (std::optional<QString> unreachable = PrintServerUnreachable(kPrintServerTimeoutMs))
            return unreachable;
    }
    // The pages are made aside first: a cancelled or failed print leaves a file chosen in the
    // dialog as it was, and a finished one is saved there as every file is.
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("印刷用の一時ﾌｧｲﾙを作れません: %1").arg(folder.errorString());
    const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
    if (std::optional<QString> failure = make(pdf))
        return failure;
    if (target.printer.isEmpty()) {
        if (progress && progress->CancelRequested())
            return PageLayout::Cancelled();
        const ReadResult pages = ReadWholeFile(pdf, kLargestJob);
        if (!pages.ok())
            return QStringLiteral("印刷用の一時ﾌｧｲﾙを読めません: %1").arg(pages.error);
        return WriteWholeFile(target.file, pages.bytes);
    }
    // The pages already have the chosen paper and orientation; the printer is told the paper so
    // that it takes it from the right tray instead of fitting the page onto another.
    QList<QPair<QByteArray, QByteArray>> options;
    if (const QByteArray media = mediaName(target.pageSize); !media.isEmpty())
        options.append(qMakePair(QByteArray("media"), media));
    if (target.copies > 1)
        options.append(qMakePair(QByteArray("copies"), QByteArray::number(target.copies)));
    return sendFile(target.printer, pdf, options, progress);
}

} // namespace

std::optional<QString> PrintAsChosen(const PrintTarget &target, const PageLayout &layout, WorkProgress *progress)
{
    return asChosen(target, [&](const QString &pdf) { return makePdf(pdf, layout, &target, progress); }, progress);
}

std::optional<QString> PrintPagesAsChosen(const PrintTarget &target, const PageDrawer &draw, const QString &drawn,
                                          const QFont &font, WorkProgress *progress)
{
    const PageDrawer onTarget = [&](QPrinter &printer) {
        if (target.fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(target.fromPage, qMax(target.fromPage, target.toPage));
        }
        return draw(printer);
    };
    return asChosen(target, [&](const QString &pdf) { return PrintPagesToPdfFile(pdf, onTarget, drawn, font); }, progress);
}

std::optional<QString> PrintServerStalls()
{
    if (std::optional<QString> unreachable = PrintServerUnreachable(kPrintServerTimeoutMs))
        return unreachable;
    // The first answer may be the last: the lookup the toolkit makes next must answer too.
    const DefaultPrinter printer = FindDefaultPrinter(kPrintServerTimeoutMs);
    if (!printer.failure.isEmpty())
        return printer.failure;
    return std::nullopt;
}
