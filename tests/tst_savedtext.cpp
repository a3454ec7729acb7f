// The document is changed exactly while its text differs from the text last saved or read:
// undo and redo that come back to it make it unchanged again (no close question, no "*" in the
// Linux titles, the registry's flag clear), and one step more marks it again. Keys are typed to
// the shown text box as a user types them.
#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"
#include "search/ReplaceCommands.h"
#include "state/RunState.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

class tst_savedtext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sequences_data();
    void sequences();

private:
    QTemporaryDir m_settings;
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_savedtext::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_savedtext::init()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_savedtext::cleanup()
{
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

// Each step of a sequence: a small letter is typed; < is Ctrl+Z, > is Ctrl+Y, ! is Ctrl+S, ^ is
// Home (the caret moves, so the next letter starts an undo step of its own), R replaces every
// "o" with "0" (one undo step), E chooses another encoding (changed whatever the text).
void tst_savedtext::sequences_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("nothing") << "" << false << QByteArray("one\r\n");
    QTest::newRow("typed") << "x" << true << QByteArray("one\r\n");
    QTest::newRow("typed, undone") << "x<" << false << QByteArray("one\r\n");
    QTest::newRow("typed, undone, redone") << "x<>" << true << QByteArray("one\r\n");
    QTest::newRow("a run of keys undone at once") << "xyz<" << false << QByteArray("one\r\n");
    QTest::newRow("two steps, one undone") << "x^y<" << true << QByteArray("one\r\n");
    QTest::newRow("two steps, both undone") << "x^y<<" << false << QByteArray("one\r\n");
    QTest::newRow("undo past the saved text") << "x!<" << true << QByteArray("xone\r\n");
    QTest::newRow("undo past it and back") << "x!<>" << false << QByteArray("xone\r\n");
    QTest::newRow("typing on after a save, undone") << "x!y<" << false << QByteArray("xone\r\n");
    QTest::newRow("typing on after a save, undone twice") << "x!y<<" << true << QByteArray("xone\r\n");
    QTest::newRow("undone, something else typed") << "x!<y" << true << QByteArray("xone\r\n");
    QTest::newRow("saved text out of redo's reach") << "x!<y<" << true << QByteArray("xone\r\n");
    QTest::newRow("saved after an undo, redone") << "x<!>" << true << QByteArray("one\r\n");
    QTest::newRow("saved after an undo, redone, undone") << "x<!><" << false << QByteArray("one\r\n");
    QTest::newRow("replace all") << "R" << true << QByteArray("one\r\n");
    QTest::newRow("replace all undone") << "R<" << false << QByteArray("one\r\n");
    QTest::newRow("replace all undone and redone") << "R<>" << true << QByteArray("one\r\n");
    QTest::newRow("replace all saved, undone") << "R!<" << true << QByteArray("0ne\r\n");
    QTest::newRow("another encoding, typed, undone") << "Ex<" << true << QByteArray("one\r\n");
    QTest::newRow("typed, another encoding, undone") << "xE<" << true << QByteArray("one\r\n");
    QTest::newRow("another encoding saved, typed, undone") << "E!x<" << false << QByteArray("one\r\n");
}

void tst_savedtext::sequences()
{
    QFETCH(QString, steps);
    QFETCH(bool, changed);
    QFETCH(QByteArray, onDisk);

    m_frame->Options().SetLinuxWays(true);
    const QString path = m_fixture->writeFile(QStringLiteral("Memo.txt"), "one\r\n");
    frmNotePad *loaded = LoadDocument(*m_frame, path);
    QVERIFY(loaded);
    frmNotePad &doc = *loaded;
    doc.Text1->setFocus();
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case '<':
            QTest::keyClick(doc.Text1, Qt::Key_Z, Qt::ControlModifier);
            break;
        case '>':
            QTest::keyClick(doc.Text1, Qt::Key_Y, Qt::ControlModifier);
            break;
        case '!':
            QTest::keyClick(doc.Text1, Qt::Key_S, Qt::ControlModifier);
            break;
        case '^':
            QTest::keyClick(doc.Text1, Qt::Key_Home);
            break;
        case 'R':
            m_frame->State().Search.FindText = QStringLiteral("o");
            QCOMPARE(ReplaceAll(*m_frame, QStringLiteral("0")), 1);
            break;
        case 'E':
            ChooseEncodingCommand(*m_frame, doc, TextEncoding::Utf8);
            break;
        default:
            QTest::keyClicks(doc.Text1, QString(step));
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(FrameFixture::readFile(path), onDisk);
    QCOMPARE(doc.Doc().IsChanged(), changed);
    QCOMPARE(bool(m_frame->State().Registry.DocumentStates(doc.Slot()).Changed), changed);
    QTRY_COMPARE(doc.windowTitle(), (changed ? QStringLiteral("*") : QString()) + doc.FilePath());

    // Closing asks only when changed; ｷｬﾝｾﾙ keeps the window.
    ScriptedDesktop &desktop = *m_fixture->desktop;
    const qsizetype asked = desktop.messages.size();
    if (changed)
        desktop.messageAnswers.enqueue(MsgAnswer::Cancel);
    QPointer<frmNotePad> window = &doc;
    window->close();
    QCoreApplication::processEvents();
    QCOMPARE(desktop.messages.size() - asked, changed ? 1 : 0);
    QCOMPARE(window && window->isVisible(), changed);
    if (window && window->isVisible())
        window->CloseWithoutAsking();
}

QTEST_MAIN(tst_savedtext)
#include "tst_savedtext.moc"
