/*
 * Gives the print commands their shared steps: the print dialog on a printer, the paper read back
 * from it, a check of the print server before any toolkit dialog, and the job run on a worker.
 * Every failure in this file ends in the same warning box through ReportPrintFailure.
 */
#include "printing/PrintChoice.h"

#include "desktop/Desktop.h"
#include "longwork/LongWork.h"

#include <QPrintDialog>
#include <QPrinter>

Paper PaperOf(const QPrinter &printer)
{
    Paper paper;
    paper.size = printer.pageLayout().pageSize();
    paper.orientation = printer.pageLayout().orientation();
    return paper;
}

void ReportPrintFailure(Desktop &services, const QString &failure)
{
    // The failure text follows a fixed first line and a CR LF, under the application's title.
    services.MessageBox(QStringLiteral("印刷できません。\r\n") + failure, MsgStyle::Warning, Desktop::ApplicationTitle());
}

bool PrintServerAnswers(Desktop &services)
{
    // The busy pointer covers the check, which may wait on the server for its timeouts before
    // answering.
    services.SetBusyPointer(true);
    const std::optional<QString> stalled = PrintServerStalls();
    services.SetBusyPointer(false);
    if (stalled)
        ReportPrintFailure(services, *stalled);
    return !stalled;
}

bool ChoosePrinter(Desktop &services, QPrinter &printer, bool selection)
{
    QPrintDialog dialog(&printer, services.DialogParent());
    dialog.setWindowTitle(QStringLiteral("印刷"));
    dialog.setAccessibleName(QStringLiteral("印刷"));
    // The selection is offered only when the caller has one; a page range is always offered, the
    // current page never.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return services.ShowModal(dialog) == QDialog::Accepted;
}

void RunPrintJob(Desktop &services, std::function<std::optional<QString>(WorkProgress &)> job)
{
    // A missing or refusing printer is reported and the editor carries on with every document.
    services.SetBusyPointer(true);
    const std::optional<std::optional<QString>> result =
        services.Work().RunOnWorker<std::optional<QString>>(QStringLiteral("印刷しています..."), std::move(job));
    services.SetBusyPointer(false);
    // Nothing is shown when the worker gave no result, when the job returned no failure, or when
    // its failure is the cancel marker.
    if (!result || !*result || PageLayout::IsCancel(*result))
        return;
    ReportPrintFailure(services, **result);
}
