#include "document/PrintCommand.h"

#include "desktop/Desktop.h"
#include "document/Editor.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "printing/PageLayout.h"

#include <QFont>

void PrintCommand(Editor &editor, frmNotePad &document)
{
    PrintCommand(editor, document, [](const PageLayout &layout, WorkProgress *progress) {
        return PrintToDefaultPrinter(layout, progress);
    });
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
    const std::optional<QString> failure = engine(PageLayout(text, document.Text1->font()), nullptr);
    services.SetBusyPointer(false);
    if (failure)
        services.MessageBox(QStringLiteral("印刷できません。\r\n") + *failure, MsgStyle::Warning,
                            Desktop::ApplicationTitle());
}
