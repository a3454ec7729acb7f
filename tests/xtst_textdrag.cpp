// Text dragged with the mouse inside a document, by real pointer events on a real X server (the
// toolkit's own drag runs only there). A move or a Ctrl-copy within the box keeps each break's
// kind as the file has it, and undoes as one step with the selection back where it was.
#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class tst_textdrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dragKeepsBreaks_data();
    void dragKeepsBreaks();

private:
    QTemporaryDir m_settings;
};

void tst_textdrag::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run through xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (tools/deps.sh installs it)");
    UseSettingsFolder(m_settings.path());
}

void tst_textdrag::dragKeepsBreaks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("after");

    // The first line, its break included, dragged to the start of the empty last line.
    const struct {
        const char *name;
        const char *file;
        const char *moved;
        const char *copied;
    } cases[] = {
        {"LF", "one\ntwo\nthree\n", "two\nthree\none\n", "one\ntwo\nthree\none\n"},
        {"CR", "one\rtwo\rthree\r", "two\rthree\rone\r", "one\rtwo\rthree\rone\r"},
        {"CR LF", "one\r\ntwo\r\nthree\r\n", "two\r\nthree\r\none\r\n", "one\r\ntwo\r\nthree\r\none\r\n"},
    };
    for (const auto &c : cases) {
        QTest::addRow("move, %s", c.name) << QByteArray(c.file) << false << QString::fromLatin1(c.moved);
        QTest::addRow("copy, %s", c.name) << QByteArray(c.file) << true << QString::fromLatin1(c.copied);
    }
}

void tst_textdrag::dragKeepsBreaks()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, copy);
    QFETCH(QString, after);

    FrameFixture fixture;
    frmVeltrin &frame = fixture.start({fixture.writeFile(QStringLiteral("Drag.txt"), file)});
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frmNotePad *doc = frame.ActiveDocument();
    QVERIFY(doc);
    TextArea *area = doc->Text1;
    const QString before = area->Text();
    const int lineLength = before.indexOf(QLatin1String("two"));
    area->setSelStart(0);
    area->setSelLength(lineLength);
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    area->setFocus();

    auto screenAt = [area](int position) {
        QTextCursor c = area->textCursor();
        c.setPosition(position);
        return area->viewport()->mapToGlobal(area->cursorRect(c).center());
    };
    QTextCursor end = area->textCursor();
    end.movePosition(QTextCursor::End);
    const QPoint from = screenAt(1);
    const QPoint to = area->viewport()->mapToGlobal(area->cursorRect(end).center());

    // Pressed on the selection, moved past the drag distance, then across to the drop place.
    auto at = [](const QPoint &p) { return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}; };
    const QStringList pause{QStringLiteral("sleep"), QStringLiteral("0.2")};
    QStringList steps = at(from) + pause + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + pause;
    if (copy)
        steps += QStringList{QStringLiteral("keydown"), QStringLiteral("ctrl")} + pause;
    steps += at(from + QPoint(20, 4)) + pause + at(to + QPoint(0, -2)) + pause + at(to) + pause;
    steps += QStringList{QStringLiteral("mouseup"), QStringLiteral("1")};
    if (copy)
        steps += pause + QStringList{QStringLiteral("keyup"), QStringLiteral("ctrl")};
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), steps);
    QVERIFY(xdotool.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, 15000);
    QCOMPARE(xdotool.exitCode(), 0);

    QTRY_COMPARE(area->Text(), after);
    QCOMPARE(frame.State().Registry.DocumentStates(doc->Slot()).Changed, kTrue);

    // Saved as it stands: the breaks the file had, nothing added.
    SaveCommand(frame, *doc);
    QCOMPARE(FrameFixture::readFile(doc->FilePath()), after.toLatin1());

    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), before);
    QCOMPARE(area->SelStart(), 0);
    QCOMPARE(area->SelLength(), lineLength);
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area->Text(), after);
}

QTEST_MAIN(tst_textdrag)
#include "xtst_textdrag.moc"
