/*
 * Answers the desktop's modal interactions from queues the test fills. Each call first records
 * what was asked, then takes the next queued answer. When the queue is empty, it records the
 * question in unexpected and returns that question's cancelling answer. The two input calls share
 * one queue, as do the open and save dialogs, so answers must be queued in the order the code
 * asks. Modal dialogs are shown for real and worked by a queued script in place of an event loop.
 */
#include "ScriptedDesktop.h"

#include <QDialog>

ScriptedDesktop::ScriptedDesktop(const QString &applicationDirectory)
    : Desktop(applicationDirectory)
{
}

int ScriptedDesktop::MessageBox(const QString &text, int style, const QString &title)
{
    // An empty title is recorded as the application title.
    messages.append({text, style, title.isEmpty() ? ApplicationTitle() : title});
    if (messageAnswers.isEmpty()) {
        // Only boxes that ask a question count as unexpected; a plain message is answered Ok
        // silently. An unanswered question gives No for a yes/no box and Cancel for the others.
        if (style == MsgStyle::YesNoCancelWarning || style == MsgStyle::YesNoQuestion
            || style == MsgStyle::YesNoCancelQuestion) {
            unexpected << QStringLiteral("message box: ") + text;
            return style == MsgStyle::YesNoQuestion ? MsgAnswer::No : MsgAnswer::Cancel;
        }
        return MsgAnswer::Ok;
    }
    // A queued answer is returned as given, whatever the box's style.
    return messageAnswers.dequeue();
}

QString ScriptedDesktop::AskForText(const QString &prompt, const QString &defaultText)
{
    // Recorded with an empty title, as AskForText takes none.
    inputs.append({prompt, defaultText, QString()});
    if (inputAnswers.isEmpty()) {
        unexpected << QStringLiteral("input box: ") + prompt;
        return QString();
    }
    // A queued std::nullopt gives an empty string here, the same as empty text entered.
    return inputAnswers.dequeue().value_or(QString());
}

std::optional<QString> ScriptedDesktop::InputBox(const QString &prompt, const QString &defaultText, const QString &title)
{
    inputs.append({prompt, defaultText, title});
    if (inputAnswers.isEmpty()) {
        unexpected << QStringLiteral("input box: ") + prompt;
        return std::nullopt;
    }
    return inputAnswers.dequeue();
}

DialogResult ScriptedDesktop::ShowOpenDialog(FileDialog &dialog)
{
    return fileDialog(dialog, false);
}

DialogResult ScriptedDesktop::ShowSaveDialog(FileDialog &dialog)
{
    return fileDialog(dialog, true);
}

DialogResult ScriptedDesktop::fileDialog(FileDialog &dialog, bool save)
{
    // Recorded before an answer changes FileName, so the record holds the name the dialog opened
    // with.
    fileDialogs.append({save, dialog.FileName, dialog.Filter});
    if (fileAnswers.isEmpty()) {
        unexpected << (save ? QStringLiteral("save dialog") : QStringLiteral("open dialog"));
        return DialogResult::Cancelled;
    }
    const std::optional<QString> answer = fileAnswers.dequeue();
    if (!answer)
        return DialogResult::Cancelled;
    // Only an accepted answer writes back to the dialog; a cancel leaves FileName as it was.
    dialog.FileName = *answer;
    return DialogResult::Accepted;
}

int ScriptedDesktop::ShowModal(QDialog &dialog)
{
    dialogsShown << dialog.windowTitle();
    // Rejected is set first, so a dialog that the script never accepts reports Rejected.
    dialog.setResult(QDialog::Rejected);
    // Shown without exec: the script runs in place of the event loop and finds the dialog visible.
    dialog.show();
    if (dialogScripts.isEmpty())
        unexpected << QStringLiteral("dialog: ") + dialog.windowTitle();
    else
        dialogScripts.dequeue()(dialog);
    // A dialog the script left open is closed as by its close box before its result is read.
    if (dialog.isVisible())
        dialog.close();
    return dialog.result();
}
