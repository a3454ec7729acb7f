#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Read before the toolkit sees any of it, so that help, version
// and a mistyped option answer on a terminal without a display, and a file after "--" is never
// taken for one of the toolkit's own options.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    // Where the toolkit's own options (-platform xcb, -style=fusion, -reverse, ...) given before
    // "--" stand among the arguments, with their values; 0, the program, first. Only these reach
    // the toolkit, as they were given.
    QList<int> toolkitArguments;
    // The files to open, as given, and where each stands among the arguments.
    QStringList files;
    QList<int> fileArguments;
    // For Action::Error: what is wrong, in words for the user.
    QString error;

    // arguments: the whole command line, program name first.
    static CommandLine Parse(const QStringList &arguments);

    static QString HelpText();
    static QString VersionText(const QString &version);
    // Exit status of a command line the program does not understand.
    static constexpr int kUsageError = 2;
};
