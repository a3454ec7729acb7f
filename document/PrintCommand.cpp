#include "document/PrintCommand.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "printing/PageLayout.h"
#include "printing/PrintChoice.h"

#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QPaintEngine>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>


namespace {

std::optional<PageHeading> headingFor(const frmNotePad &document, const PrintChoices &choices)
{
    if (!choices.heading)
        return std::nullopt;
    const QString path = document.FilePath();
    return PageHeading{path.isEmpty() ? document.ShownTitle() : QFileInfo(path).fileName(),
                       QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))};
}

void runJob(Editor &editor, std::function<std::optional<QString>(WorkProgress &)> job)
{
    RunPrintJob(editor.Services(), std::move(job));
}

bool serverAnswers(Desktop &services)
{
    return PrintServerAnswers(services);
}

void printWithDialog(Editor &editor, frmNotePad &document, const PrintChoices &choices)
{
    Desktop &services = editor.Services();
    const QPointer<frmNotePad> held(&document);
    if (!serverAnswers(services) || !held)
        return;
    // The system's default printer, on its default paper (A4 where the system says A4).
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Veltrin"));
    const bool selection = document.Text1->SelLength() > 0;
    if (!ChoosePrinter(services, printer, selection) || !held)
        return;
    const QString text = printer.printRange() == QPrinter::Selection ? document.Text1->SelText() : document.Text1->Text();
    const PageLayout layout(text, document.Text1->font(), PaperOf(printer), headingFor(document, choices));
    runJob(editor, [layout, target = PrintTarget::From(printer)](WorkProgress &progress) {
        return PrintAsChosen(target, layout, &progress);
    });
}

} // namespace

void PrintCommand(Editor &editor, frmNotePad &document, const PrintChoices &choices)
{
    if (choices.dialog) {
        printWithDialog(editor, document, choices);
        return;
    }
    PrintCommand(editor, document, [](const PageLayout &layout, WorkProgress *progress) {
        return PrintToDefaultPrinter(layout, progress);
    }, choices);
}

void PrintCommand(Editor &editor, frmNotePad &document, const PrintEngine &engine, const PrintChoices &choices)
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
    const PageLayout layout(text, document.Text1->font(), Paper(), headingFor(document, choices));
    runJob(editor, [layout, engine](WorkProgress &progress) { return engine(layout, &progress); });
}

void PrintPreviewCommand(Editor &editor, frmNotePad &document, const PrintChoices &choices)
{
    Desktop &services = editor.Services();
    const QPointer<frmNotePad> held(&document);
    if (!serverAnswers(services) || !held)
        return;
    // The paper the next print would use: JIS B5, or with the dialog the default printer's own
    // (with no printer at all, the toolkit's default paper).
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Veltrin"));
    const Paper paper = choices.dialog ? PaperOf(printer) : Paper();
    const PageLayout layout(document.Text1->Text(), document.Text1->font(), paper, headingFor(document, choices));
    layout.ApplyTo(printer);

    QPrintPreviewDialog dialog(&printer, services.DialogParent());
    dialog.setWindowTitle(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    dialog.setAccessibleName(QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ"));
    std::optional<PrintTarget> chosen;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&services, &layout, &chosen](QPrinter *target) {
        // The preview draws into pictures of its own (every page at once, here: a long text
        // takes a while); anything else is the print from the preview, which goes the way every
        // print goes, once the preview has closed.
        if (target->paintEngine() && target->paintEngine()->type() == QPaintEngine::Picture) {
            services.SetBusyPointer(true);
            layout.Draw(*target);
            services.SetBusyPointer(false);
        } else {
            chosen = PrintTarget::From(*target);
        }
    });
    services.ShowModal(dialog);
    if (!chosen)
        return;
    runJob(editor, [layout, target = *chosen](WorkProgress &progress) { return PrintAsChosen(target, layout, &progress); });
}
