// The include check the build runs (tools/check-include-cycles.sh), on small source trees made
// here: each tree holds one way of calling back, or one that is allowed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the include-check shell script once per data row against a throwaway source tree, then
// compares its exit code and error output with the row's expectation.
class TestIncludeCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void trees_data();
    void trees();

private:
    QString m_script;
};

void TestIncludeCheck::initTestCase()
{
    // QFINDTESTDATA looks for the relative path near the test's source and build folders and
    // yields an empty string when nothing is found, which the check below catches.
    m_script = QFINDTESTDATA("../tools/check-include-cycles.sh");
    QVERIFY2(!m_script.isEmpty(), "the include check is not next to the tests");
}

void TestIncludeCheck::trees_data()
{
    // Each file as "path=text"; the text's lines are separated by '|'.
    QTest::addColumn<QStringList>("files");
    // Empty: the tree passes. Otherwise a line the check must print, with the file that makes it.
    QTest::addColumn<QString>("complaint");

    QTest::newRow("one way between folders")
        << QStringList{"a/x.cpp=#include \"a/x.h\"|#include \"b/y.h\"", "a/x.h=", "b/y.h=#include <QString>",
                       "b/y.cpp=#include \"b/y.h\""}
        << QString();
    QTest::newRow("two files of a new folder call each other")
        << QStringList{"newroom/x.cpp=#include \"newroom/x.h\"|#include \"newroom/y.h\"", "newroom/x.h=",
                       "newroom/y.cpp=#include \"newroom/y.h\"|#include \"newroom/x.h\"", "newroom/y.h="}
        << "newroom/y.cpp:2 includes newroom/x.h";
    QTest::newRow("a header calls back into its includer's source")
        << QStringList{"a/x.cpp=#include \"a/y.h\"", "a/x.h=", "a/y.h=#include \"a/x.h\""}
        << "a/y.h:1 includes a/x.h";
    QTest::newRow("three files in a circle")
        << QStringList{"a/p.cpp=#include \"a/q.h\"", "a/p.h=", "a/q.cpp=#include \"a/r.h\"", "a/q.h=",
                       "a/r.h=#include \"a/p.h\""}
        << "a/q.cpp:1 includes a/r.h";
    // The includes name headers relative to the including file's folder, yet the complaint names
    // a/x.h, so the check must resolve "x.h" from a/ first.
    QTest::newRow("circle named from the same folder")
        << QStringList{"a/x.cpp=#include \"y.h\"", "a/x.h=", "a/y.cpp=#include \"x.h\"", "a/y.h="}
        << "a/y.cpp:1 includes a/x.h";
    // No two files include each other here: a reaches b through x.cpp and b reaches a through
    // z.cpp, and the complaint falls on the include that closes the circle of folders.
    QTest::newRow("folders in a circle through different files")
        << QStringList{"a/x.cpp=#include \"b/y.h\"", "b/y.h=", "b/z.cpp=#include \"a/w.h\"", "a/w.h="}
        << "b/z.cpp:1 includes a/w.h";
    // Files under tests/ and build-asan/ form circles with a/, yet the tree must still pass.
    QTest::newRow("tests and build trees are not looked at")
        << QStringList{"tests/t.cpp=#include \"a/x.h\"", "a/x.cpp=#include \"tests/t.h\"", "a/x.h=", "tests/t.h=",
                       "build-asan/g.cpp=#include \"a/x.h\"", "a/z.cpp=#include \"build-asan/g.h\"", "build-asan/g.h="}
        << QString();
    QTest::newRow("encodings include something of ours outside")
        << QStringList{"encoding/e.cpp=#include \"encoding/e.h\"|#include \"a/x.h\"", "encoding/e.h=", "a/x.h="}
        << "encoding/e.cpp:2 includes a/x.h";
    QTest::newRow("text room includes a widget")
        << QStringList{"text/t.cpp=#include <QString>|#include <QWidget>"}
        << "text/t.cpp:2 includes <QWidget>";
    QTest::newRow("file access includes a widget by its module")
        << QStringList{"fileaccess/f.h=#include <QtWidgets/QFileDialog>"}
        << "fileaccess/f.h:1 includes <QtWidgets/QFileDialog>";
    // For a widget reached through our own header, the expected line names the chain from the text
    // file to the header, then the header's own offending line.
    QTest::newRow("text room reaches a widget through a header of ours")
        << QStringList{"text/t.cpp=#include \"ui/dialog.h\"", "ui/dialog.h=#include <QString>|#include <QDialog>"}
        << "text/t.cpp -> ui/dialog.h (ui/dialog.h:2 includes <QDialog>)";
    QTest::newRow("progress header includes a widget")
        << QStringList{"longwork/WorkProgress.h=#include <QProgressBar>"}
        << "longwork/WorkProgress.h:1 includes <QProgressBar>";
    // Only WorkProgress.h is held to the no-widget rule in longwork, so QDialog in LongWork.cpp
    // passes.
    QTest::newRow("long work itself may show windows")
        << QStringList{"longwork/WorkProgress.h=#include <QtGlobal>", "longwork/LongWork.h=#include \"longwork/WorkProgress.h\"",
                       "longwork/LongWork.cpp=#include \"longwork/LongWork.h\"|#include <QDialog>|#include <QGuiApplication>"}
        << QString();
}

void TestIncludeCheck::trees()
{
    QFETCH(QStringList, files);
    QFETCH(QString, complaint);

    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    for (const QString &file : files) {
        // Only the first '=' splits path from text, so the text may itself contain '='; an entry
        // like "a/x.h=" writes a file holding one newline.
        const qsizetype split = file.indexOf(QLatin1Char('='));
        const QString path = tree.filePath(file.left(split));
        // Creates the file's folders first, e.g. <tree>/newroom for "newroom/x.cpp", since QFile
        // does not create them.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Each '|' becomes a line break, so "#include \"a/x.h\"|#include \"b/y.h\"" writes two
        // lines, and the second is the ":2" a complaint cites.
        out.write(file.mid(split + 1).replace(QLatin1Char('|'), QLatin1Char('\n')).toUtf8() + '\n');
    }

    QProcess check;
    // Runs the script through bash with the tree's root as its one argument, so the script need
    // not be executable.
    check.start(QStringLiteral("bash"), {m_script, tree.path()});
    QVERIFY(check.waitForFinished(60000));
    // Only standard error is read; the complaints are looked for there, and it is printed when a
    // row fails.
    const QString said = QString::fromUtf8(check.readAllStandardError());
    if (complaint.isEmpty()) {
        // A passing tree needs a normal exit as well as code 0, so a crash does not count as a
        // pass.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(said));
    } else {
        QCOMPARE(check.exitCode(), 1);
        // The complaint need only appear somewhere in the output, so other lines may come before
        // or after it.
        QVERIFY2(said.contains(complaint), qPrintable(said));
    }
}

QTEST_GUILESS_MAIN(TestIncludeCheck)
#include "tst_includecheck.moc"
