#include "printing/PrintJob.h"

#include "fileaccess/FileReading.h"
#include "printing/PageLayout.h"
#include "printing/PrintServer.h"

#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// How long the print server may take over any one step before the printer counts as unreachable.
constexpr int kPrintServerTimeoutMs = 3000;
// Far beyond the pages of the largest text the editor opens.
constexpr qint64 kLargestJob = qint64(1) << 30;

} // namespace

std::optional<QString> PrintText(QPrinter &printer, const QString &text, const QFont &font)
{
    return PageLayout(text, font).Print(printer);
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
