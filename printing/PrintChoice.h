#pragma once

#include "printing/PageLayout.h"
#include "printing/PrintJob.h"

#include <functional>
#include <optional>

class Desktop;
class QPrinter;
class QString;
class WorkProgress;

// The steps every print command shares (the document's and the vertical window's): the print
// dialog, the paper it chose, and the job run as long work.

// The paper a printer is set to (its default media when nothing else was chosen), upright or
// lying as it says, with the margins the editor always leaves.
Paper PaperOf(const QPrinter &printer);

// Says that nothing was printed, and why.
void ReportPrintFailure(Desktop &services, const QString &failure);

// False, after saying why, when the print server stalls: the toolkit's dialogs would wait on it.
bool PrintServerAnswers(Desktop &services);

// Shows the system's print dialog on printer (through the desktop, so a test answers it);
// whether the user chose to print. selection offers the selection as what to print.
bool ChoosePrinter(Desktop &services, QPrinter &printer, bool selection);

// Makes and sends the pages on a thread of their own, with progress and ｷｬﾝｾﾙ for a long text;
// reports a failure. A cancelled job sends nothing and needs no word.
void RunPrintJob(Desktop &services, std::function<std::optional<QString>(WorkProgress &)> job);
