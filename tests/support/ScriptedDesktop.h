#pragma once

#include "desktop/Desktop.h"

#include <QQueue>
#include <functional>
#include <QString>
#include <QStringList>
#include <optional>

// The desktop with its modal dialogs answered from queues instead of a person. Every question
// is recorded; a question with no queued answer is recorded as unexpected and cancelled.
class ScriptedDesktop : public Desktop {
public:
    explicit ScriptedDesktop(const QString &applicationDirectory);

    struct MessageCall {
        QString text;
        int style = 0;
        QString title;
    };
    struct FileDialogCall {
        bool save = false;
        QString fileName; // FileName when the dialog was shown
        QString filter;   // Filter when the dialog was shown
    };
    struct InputCall {
        QString prompt;
        QString defaultText;
        QString title; // empty for the application title
    };

    // Answers, taken in order.
    QQueue<int> messageAnswers;
    // A path accepts the dialog with that path; std::nullopt cancels it.
    QQueue<std::optional<QString>> fileAnswers;
    // Text entered in the input box; std::nullopt cancels it.
    QQueue<std::optional<QString>> inputAnswers;

    // Each runs in place of a modal dialog's event loop, with the dialog shown: it may work the
    // dialog's controls and close it. A dialog still open afterwards is closed as by its close box.
    QQueue<std::function<void(QDialog &)>> dialogScripts;

    QList<MessageCall> messages;
    QStringList dialogsShown; // window titles
    QList<FileDialogCall> fileDialogs;
    QList<InputCall> inputs;
    QStringList unexpected;

    int MessageBox(const QString &text, int style, const QString &title = QString()) override;
    QString AskForText(const QString &prompt, const QString &defaultText) override;
    std::optional<QString> InputBox(const QString &prompt, const QString &defaultText, const QString &title) override;
    DialogResult ShowOpenDialog(FileDialog &dialog) override;
    DialogResult ShowSaveDialog(FileDialog &dialog) override;
    int ShowModal(QDialog &dialog) override;

private:
    DialogResult fileDialog(FileDialog &dialog, bool save);
};
