/*
 * Checks CommandLine::Parse, which sorts the arguments after the program's name into files,
 * options left for the toolkit, and a Help, Version, Run or Error action, and checks HelpText.
 * Each row gives only the arguments. parse puts a program path in front of them and compares the
 * action and the files. It then checks that every index in fileArguments and toolkitArguments
 * points back at the right entry of that full list.
 */
#include "commandline/CommandLine.h"

#include <QTest>

// The command line as a user or a file manager writes it, read before the toolkit sees it.
class tst_commandline : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");  // after the program's name
        // action holds a CommandLine::Action as an int; errorMentions is empty except on rows that
        // expect Error.
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("toolkit");    // what reaches the toolkit, after the program's name
        QTest::addColumn<QString>("errorMentions");  // for an error: what the message must name

        using A = CommandLine::Action;
        const auto run = static_cast<int>(A::Run);
        const auto error = static_cast<int>(A::Error);
        QTest::newRow("nothing") << QStringList{} << run << QStringList{} << QStringList{} << QString();
        QTest::newRow("files in order") << QStringList{"a.txt", "b c.txt"} << run << QStringList{"a.txt", "b c.txt"}
                                        << QStringList{} << QString();
        // After the first --, every argument is a file, even a second -- and names that look like
        // toolkit or help options.
        QTest::newRow("-- makes option-like names files")
            << QStringList{"--", "-reverse", "-platform", "-style", "--help", "--"} << run
            << QStringList{"-reverse", "-platform", "-style", "--help", "--"} << QStringList{} << QString();
        // Before --, -style takes the next word as its value and --platform=xcb carries its value
        // after =; a.txt between them is still a file, and the -style after -- is a file.
        QTest::newRow("toolkit options before --")
            << QStringList{"-style", "fusion", "-reverse", "a.txt", "--platform=xcb", "--", "-style"} << run
            << QStringList{"a.txt", "-style"} << QStringList{"-style", "fusion", "-reverse", "--platform=xcb"} << QString();
        // -platform takes the next argument as its value even when it starts with a dash, so
        // -reverse here is not read as a flag of its own.
        QTest::newRow("a value-taking option swallows its value")
            << QStringList{"-platform", "-reverse"} << run << QStringList{} << QStringList{"-platform", "-reverse"} << QString();
        QTest::newRow("lone dash is a file") << QStringList{"-"} << run << QStringList{"-"} << QStringList{} << QString();
        // Help still gathers the files seen before it; the toolkit list is compared only for Run.
        QTest::newRow("help") << QStringList{"a.txt", "--help"} << static_cast<int>(A::Help) << QStringList{"a.txt"}
                              << QStringList{} << QString();
        QTest::newRow("-h") << QStringList{"-h"} << static_cast<int>(A::Help) << QStringList{} << QStringList{} << QString();
        QTest::newRow("version") << QStringList{"-v"} << static_cast<int>(A::Version) << QStringList{} << QStringList{}
                                 << QString();
        QTest::newRow("help after -- is a file") << QStringList{"--", "-h"} << run << QStringList{"-h"} << QStringList{}
                                                 << QString();
        // An error keeps the files read before it: a.txt is listed although --bogus ends the parse
        // with Error.
        QTest::newRow("unknown long option") << QStringList{"a.txt", "--bogus"} << error << QStringList{"a.txt"}
                                             << QStringList{} << QStringLiteral("--bogus");
        // Without --, a name that starts with a dash is taken for an option and reported, not
        // opened.
        QTest::newRow("file name with a dash, without --")
            << QStringList{"-memo.txt"} << error << QStringList{} << QStringList{} << QStringLiteral("-memo.txt");
        QTest::newRow("toolkit flag with a value") << QStringList{"-reverse=1"} << error << QStringList{} << QStringList{}
                                                   << QStringLiteral("-reverse=1");
        QTest::newRow("missing value") << QStringList{"-style"} << error << QStringList{} << QStringList{}
                                       << QStringLiteral("-style");
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, files);
        QFETCH(QStringList, toolkit);
        QFETCH(QString, errorMentions);
        // Index 0 of all is the program path, so every index the parser returns refers to this
        // list.
        const QStringList all = QStringList{QStringLiteral("/usr/bin/veltrin-korvi")} + arguments;
        const CommandLine line = CommandLine::Parse(all);
        QCOMPARE(static_cast<int>(line.action), action);
        QCOMPARE(line.files, files);
        // fileArguments lines up with files: entry i is the position in all of file i.
        for (int i = 0; i < line.files.size(); ++i)
            QCOMPARE(all[line.fileArguments[i]], line.files[i]);
        if (line.action == CommandLine::Action::Run) {
            QStringList passed;
            // On Run the toolkit list begins with 0, the program's name, and the rest are compared
            // by the text they point at; value(0, -1) makes an empty list fail instead of reading
            // past its end.
            QCOMPARE(line.toolkitArguments.value(0, -1), 0);
            for (int i : line.toolkitArguments.mid(1))
                passed << all[i];
            QCOMPARE(passed, toolkit);
        }
        if (line.action == CommandLine::Action::Error) {
            // The message itself is printed on failure, so the wrong wording shows in the log.
            QVERIFY2(line.error.contains(errorMentions), qPrintable(line.error));
            // Plain words, not the name taken apart letter by letter; an unknown name is shown how
            // to open it as a file.
            QVERIFY2(!line.error.contains(QStringLiteral(", ")), qPrintable(line.error));
            // A missing value has no name that could be opened as a file, so only that row is
            // spared the " -- " plus name check.
            if (QByteArray(QTest::currentDataTag()) != "missing value")
                QVERIFY2(line.error.contains(QStringLiteral(" -- ") + errorMentions), qPrintable(line.error));
        } else {
            // Help, Version and Run leave error empty.
            QVERIFY(line.error.isEmpty());
        }
    }

    // Help speaks the program's language: no English words beyond the program's and options' names.
    void helpIsJapanese()
    {
        const QString help = CommandLine::HelpText();
        QVERIFY(help.contains(QStringLiteral("使い方")));
        QVERIFY(help.contains(QStringLiteral("--version")) && help.contains(QStringLiteral("--help")));
        // Each English word is checked on its own and named on failure; the option names
        // themselves stay allowed.
        for (const char *english : {"Usage", "Options", "Arguments", "Displays", "files"})
            QVERIFY2(!help.contains(QLatin1String(english)), english);
    }
};

// No GUI application is made: the parser works on plain strings before any toolkit exists.
QTEST_GUILESS_MAIN(tst_commandline)
#include "tst_commandline.moc"
