// With "Linux の操作と表示" on, a file already open is brought to the front instead of opened in
// a second window, whatever spelling of its path or link names it, and Ctrl+O opens a file of
// any size. Off, each open makes a window and Ctrl+O keeps its limit of 65,000 bytes.
#include "support/FrameFixture.h"

#include "document/Document.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "options/ViewOptions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

// Qt Test calls init before and cleanup after each data row of each test function, so every row
// gets its own frame and cleared settings.
class tst_openonce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openTwice_data();
    void openTwice();
    void sizeLimit_data();
    void sizeLimit();

private:
    QTemporaryDir m_settings;
    // Owned here so cleanup can destroy the frame after each row; m_frame points into it and is
    // cleared first.
    std::unique_ptr<FrameFixture> m_fixture;
    frmVeltrin *m_frame = nullptr;
};

void tst_openonce::initTestCase()
{
    UseSettingsFolder(m_settings.path());
}

void tst_openonce::init()
{
    // Clears every stored option so that a row starts without any option stored by the row before.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin")).clear();
    m_fixture = std::make_unique<FrameFixture>();
    m_frame = &m_fixture->start();
    m_frame->activateWindow();
    // The frame must be active before key clicks are sent to its documents.
    QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void tst_openonce::cleanup()
{
    // Any entry the scripted desktop put in its unexpected list fails the row, with the entries
    // joined as the message.
    QVERIFY2(m_fixture->desktop->unexpected.isEmpty(), qPrintable(m_fixture->desktop->unexpected.join(", ")));
    m_frame = nullptr;
    m_fixture.reset();
}

void tst_openonce::openTwice_data()
{
    QTest::addColumn<bool>("linuxWays");
    QTest::addColumn<QString>("spelling"); // how the second open names the file
    QTest::addColumn<bool>("byCtrlO");     // else handed over as from a second start

    // Two states, two ways of opening and three spellings give 12 rows, named such as "on, Ctrl+O,
    // through a link".
    for (const bool on : {false, true}) {
        const char *const state = on ? "on" : "off";
        for (const bool ctrlO : {true, false}) {
            const char *const how = ctrlO ? "Ctrl+O" : "given";
            QTest::addRow("%s, %s, same path", state, how) << on << "same" << ctrlO;
            QTest::addRow("%s, %s, through a link", state, how) << on << "link" << ctrlO;
            QTest::addRow("%s, %s, another spelling", state, how) << on << "dots" << ctrlO;
        }
    }
}

void tst_openonce::openTwice()
{
    QFETCH(bool, linuxWays);
    QFETCH(QString, spelling);
    QFETCH(bool, byCtrlO);
    m_frame->Options().SetLinuxWays(linuxWays);
    const QString path = m_fixture->writeFile(QStringLiteral("Memo.txt"), "one\r\n");
    // The sub folder has to exist, because on Linux a path like sub/../ resolves only through a
    // folder that is there.
    QDir(m_fixture->dirPath()).mkdir(QStringLiteral("sub"));
    QVERIFY(QFile::link(path, m_fixture->filePath(QStringLiteral("Link.txt"))));
    const QString second = spelling == QLatin1String("same") ? path
                           : spelling == QLatin1String("link")
                               ? m_fixture->filePath(QStringLiteral("Link.txt"))
                               : m_fixture->dirPath() + QStringLiteral("/sub/.././Memo.txt");

    frmNotePad *first = LoadDocument(*m_frame, path);
    QVERIFY(first);
    // A second document becomes active, so that bringing the first one forward can be seen in
    // ActiveDocument.
    m_frame->NewDocument();
    frmNotePad *other = m_frame->ActiveDocument();
    QVERIFY(other != first);
    const qsizetype before = m_frame->OpenDocuments().size();

    if (byCtrlO) {
        other->Text1->setFocus();
        // The queued path is what the open-file dialog answers when Ctrl+O asks for a file.
        m_fixture->desktop->fileAnswers.enqueue(second);
        QTest::keyClick(other->Text1, Qt::Key_O, Qt::ControlModifier);
    } else {
        // Hands the path over as if from a second start of the program.
        OpenGivenFile(*m_frame, second);
    }
    // Lets work that the open left queued in the event loop run before the counts are read.
    QCoreApplication::processEvents();
    // On, no window is added and the first comes forward; off, the new window is neither of the
    // two that were open.
    QCOMPARE(m_frame->OpenDocuments().size(), linuxWays ? before : before + 1);
    if (linuxWays)
        QCOMPARE(m_frame->ActiveDocument(), first);
    else
        QVERIFY(m_frame->ActiveDocument() != first && m_frame->ActiveDocument() != other);
}

void tst_openonce::sizeLimit_data()
{
    QTest::addColumn<bool>("linuxWays");
    QTest::newRow("off: the limit") << false;
    QTest::newRow("on: any size") << true;
}

void tst_openonce::sizeLimit()
{
    QFETCH(bool, linuxWays);
    m_frame->Options().SetLinuxWays(linuxWays);
    // 70,000 bytes, above the 65,000-byte limit that applies when the option is off.
    const QString path = m_fixture->writeFile(QStringLiteral("Long.txt"), QByteArray(70000, 'a'));
    m_frame->NewDocument();
    frmNotePad *doc = m_frame->ActiveDocument();
    const qsizetype before = m_frame->OpenDocuments().size();
    doc->Text1->setFocus();
    ScriptedDesktop &desktop = *m_fixture->desktop;
    desktop.fileAnswers.enqueue(path);
    // Off, the size message is expected, and it is answered with Ok.
    if (!linuxWays)
        desktop.messageAnswers.enqueue(MsgAnswer::Ok);
    QTest::keyClick(doc->Text1, Qt::Key_O, Qt::ControlModifier);
    QCoreApplication::processEvents();
    if (linuxWays) {
        // Waits until the new window is added, then checks that all 70,000 characters were loaded.
        QTRY_COMPARE(m_frame->OpenDocuments().size(), before + 1);
        QCOMPARE(m_frame->ActiveDocument()->Doc().Text().size(), 70000);
    } else {
        // Exactly one message, with the size text, and no window added.
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages.first().text, QStringLiteral("ﾌｧｲﾙが大きすぎるため、開くことができません。"));
        QCOMPARE(m_frame->OpenDocuments().size(), before);
    }
}

QTEST_MAIN(tst_openonce)
#include "tst_openonce.moc"
