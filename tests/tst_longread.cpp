// Reading a document's file that takes long or never ends (a stalled or slow network mount):
// the frame answers meanwhile, a progress window offers ｷｬﾝｾﾙ after half a second, and ｷｬﾝｾﾙ
// leaves everything as it was. The files lie on a file system of our own (support/stallfs.py)
// whose reads are answered late or never, as a hung server's are.

#include "support/FrameFixture.h"
#include "support/ProgressWindow.h"
#include "support/StallMount.h"

#include "longwork/LongWork.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Lines of "あいう\r\n" (11 bytes in UTF-8) in the slow file: about a megabyte.
constexpr int kSlowLines = 95325;

void pressCancel(QDialog &window, const QString &key)
{
    if (key == QLatin1String("escape"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else if (key == QLatin1String("enter"))
        QTest::keyClick(&window, Qt::Key_Return);
    else
        QTest::keyClick(window.focusWidget(), Qt::Key_Space);
}

QStringList documentPaths(frmVeltrin &frame)
{
    QStringList paths;
    for (frmNotePad *document : frame.OpenDocuments())
        paths << document->FilePath();
    return paths;
}

} // namespace

class tst_longread : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    std::unique_ptr<StallMount> m_mount;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
        m_mount = std::make_unique<StallMount>(kSlowLines, 60);
        const QString why = m_mount->Start();
        if (!why.isEmpty()) {
            m_mount.reset();
            QSKIP(qPrintable(why));
        }
    }
    void init()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
        settings.remove(QStringLiteral("Recent Files"));
    }
    void cleanupTestCase() { m_mount.reset(); }

    // Every way a document's file is read, cancelled with each key: no window, no recent entry,
    // no message, and the frame as it was.
    void cancelLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("key");
        QTest::newRow("open_dialog escape") << "open_dialog" << "escape";
        QTest::newRow("open_dialog space") << "open_dialog" << "space";
        QTest::newRow("recent_entry enter") << "recent_entry" << "enter";
        QTest::newRow("given_file escape") << "given_file" << "escape";
        QTest::newRow("given_file space") << "given_file" << "space";
    }
    void cancelLeavesEverythingAsItWas()
    {
        QFETCH(QString, how);
        QFETCH(QString, key);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString never = m_mount->Never();
        if (how == QLatin1String("recent_entry"))
            frame.Recent().Add(never);
        const QStringList documentsBefore = documentPaths(frame);
        const QString recentBefore = frame.Recent().FirstCaption();
        QString caption;
        whenShown([&](QDialog &window) {
            QCOMPARE(window.parentWidget(), static_cast<QWidget *>(&frame));
            caption = window.findChild<QLabel *>(QStringLiteral("lblCaption"))->text();
            pressCancel(window, key);
        });
        if (how == QLatin1String("open_dialog")) {
            f.desktop->fileAnswers.enqueue(never);
            OpenCommand(frame);
        } else if (how == QLatin1String("recent_entry")) {
            OpenRecentFile(frame, never, true);
        } else {
            frame.OpenFiles({never});
        }
        QCOMPARE(caption, never + QStringLiteral(" を読み込んでいます"));
        QCOMPARE(documentPaths(frame), documentsBefore);
        QCOMPARE(frame.Recent().FirstCaption(), recentBefore);
        QCOMPARE(f.desktop->messages.size(), 0);
        QCOMPARE(f.desktop->unexpected, QStringList());
        QVERIFY(!shownProgress());
        QVERIFY(!f.desktop->BusyPointer());
        QVERIFY(!f.desktop->Work().Running());
    }

    // A file read at once never shows the window, not even for a moment.
    void quickReadShowsNoWindow()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("memo.txt"), QByteArray(200000, 'a'));
        int seen = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { seen += shownProgress() ? 1 : 0; });
        watch.start(1);
        frame.OpenFiles({path});
        QTest::qWait(50);
        QCOMPARE(seen, 0);
        QVERIFY(documentPaths(frame).contains(path));
    }

    // A slow file: the window comes, its bar moves, and the document opens whole afterwards.
    void slowReadOpensAfterTheWindow()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString slow = m_mount->Slow();
        int largestValue = -1;
        whenShown([&](QDialog &window) {
            auto *bar = window.findChild<QProgressBar *>(QStringLiteral("barProgress"));
            auto *follow = new QTimer(&window);
            connect(follow, &QTimer::timeout, [&largestValue, bar] { largestValue = std::max(largestValue, bar->value()); });
            follow->start(20);
        });
        frame.OpenFiles({slow});
        QVERIFY(largestValue > 0);
        QVERIFY(!shownProgress());
        frmNotePad *document = frame.ActiveDocument();
        QVERIFY(document);
        QCOMPARE(document->FilePath(), slow);
        const QString line = QStringLiteral("あいう\r\n");
        QCOMPARE(document->Text1->Text().left(line.size() * 2), line + line);
        QCOMPARE(document->Text1->Text().size(), qsizetype(kSlowLines) * line.size());
        QVERIFY(frame.Recent().IsListed(slow));
    }

    // While a read waits, keys typed into an open document land there, and a file handed over
    // by a second start opens at once (once); ｷｬﾝｾﾙ then takes away only the waiting read.
    void frameAnswersWhileReadWaits()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *first = frame.ActiveDocument();
        QVERIFY(first);
        const QString handed = f.writeFile(QStringLiteral("handed.txt"), QByteArray("handed over\r\n"));
        QString typedMeanwhile;
        QStringList openedMeanwhile;
        whenShown([&](QDialog &window) {
            QTest::keyClicks(first->Text1, QStringLiteral("abc"));
            typedMeanwhile = first->Text1->Text();
            frame.OpenFiles({handed});
            openedMeanwhile = documentPaths(frame);
            QVERIFY(shownProgress());
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        frame.OpenFiles({m_mount->Never()});
        QCOMPARE(typedMeanwhile, QStringLiteral("abc"));
        QCOMPARE(openedMeanwhile.count(handed), 1);
        QCOMPARE(documentPaths(frame).count(handed), 1);
        QVERIFY(!documentPaths(frame).contains(m_mount->Never()));
        QCOMPARE(f.desktop->messages.size(), 0);
    }

    // The frame closed while a read waits: the program ends, the read is left behind, nothing
    // opens and nothing is asked.
    void closingTheFrameWhileReadWaits()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        whenShown([&](QDialog &) { frame.close(); });
        frame.OpenFiles({m_mount->Never()});
        QVERIFY(frame.ProgramEnded());
        QVERIFY(!shownProgress());
        QVERIFY(!documentPaths(frame).contains(m_mount->Never()));
        QCOMPARE(f.desktop->messages.size(), 0);
        QCOMPARE(f.desktop->unexpected, QStringList());
    }

    // Reading again in another encoding, cancelled: the text, its encoding, its undo and the
    // changed flag stay; the document takes keys again.
    void reopenCancelledKeepsTheDocument()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString slow = m_mount->Slow();
        frame.OpenFiles({slow});
        frmNotePad *document = frame.ActiveDocument();
        QVERIFY(document && document->FilePath() == slow);
        const QString text = document->Text1->Text();
        const TextEncoding encoding = document->Encoding();
        const bool canUndo = document->Text1->CanUndo();
        bool heldMeanwhile = false;
        whenShown([&](QDialog &window) {
            heldMeanwhile = !document->isEnabled();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        QVERIFY(!ReopenCommand(frame, *document, TextEncoding::Cp932));
        QVERIFY(heldMeanwhile);
        QVERIFY(document->isEnabled());
        QCOMPARE(document->Text1->Text(), text);
        QCOMPARE(document->Encoding(), encoding);
        QCOMPARE(document->Text1->CanUndo(), canUndo);
        QCOMPARE(frame.State().Registry.DocumentStates(document->Slot()).Changed, kFalse);
        QCOMPARE(f.desktop->messages.size(), 0);
    }
};

QTEST_MAIN(tst_longread)
#include "tst_longread.moc"
