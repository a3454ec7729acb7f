// The recent-files list: what is stored in the real per-user settings store, in which order,
// how the File menus show it, and what a click on an entry does.

#include "support/FrameFixture.h"

#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "recent/RecentFiles.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList storedValues()
{
    QStringList values;
    for (const auto &pair : ReadAllSettings())
        values << pair.second;
    return values;
}

// Visible captions of the frame's entries, from entry 0.
QStringList frameEntries(frmVeltrin &frame)
{
    QStringList captions;
    for (QAction *entry : frame.mnuRecentFile) {
        if (entry->isVisible())
            captions << RecentCaption(entry);
    }
    return captions;
}

// Visible captions of a document's entries 1 to 10 (entry 0 is the separator).
QStringList documentEntries(frmNotePad &document)
{
    QStringList captions;
    for (size_t i = 1; i < document.mnuRecentFile.size(); ++i) {
        if (document.mnuRecentFile[i]->isVisible())
            captions << RecentCaption(document.mnuRecentFile[i]);
    }
    return captions;
}

} // namespace

class tst_recent : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    static void open(FrameFixture &f, const QString &path)
    {
        f.desktop->fileAnswers.enqueue(path);
        OpenCommand(*f.frame);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }
    void init()
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
        settings.remove(QStringLiteral("Recent Files"));
    }

    void nothingStoredShowsNothing()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        QVERIFY(frameEntries(frame).isEmpty());
        QCOMPARE(frame.mnuRecentFile[0]->text(), QStringLiteral("-"));
        QVERIFY(!frame.ActiveDocument()->mnuRecentFile[0]->isVisible());
        QVERIFY(documentEntries(*frame.ActiveDocument()).isEmpty());
    }

    void newestFirstInStoreAndEveryMenu()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString a = f.writeFile(QStringLiteral("a.txt"), "a");
        const QString b = f.writeFile(QStringLiteral("b.txt"), "b");
        const QString c = f.writeFile(QStringLiteral("c.txt"), "c");
        open(f, a);
        open(f, b);
        open(f, c);

        QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), c);
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile2")), b);
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile3")), a);
        const QStringList expected{c, b, a};
        QCOMPARE(frameEntries(frame), expected);
        // Every open document, the first untitled one included, lists them after its separator.
        const QList<frmNotePad *> documents = frame.OpenDocuments();
        QCOMPARE(documents.size(), 4);
        for (frmNotePad *document : documents) {
            QVERIFY(document->mnuRecentFile[0]->isVisible());
            QVERIFY(document->mnuRecentFile[0]->isSeparator());
            // A caption on a separator shows as text beside the line in some styles.
            QVERIFY(document->mnuRecentFile[0]->text().isEmpty());
            QCOMPARE(documentEntries(*document), expected);
        }
    }

    // A listed path keeps its place; the comparison is exact, so a different case is another file.
    void duplicatesKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("again");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest again") << "c.txt" << QStringList{"c.txt", "b.txt", "a.txt"};
        QTest::newRow("oldest again") << "a.txt" << QStringList{"c.txt", "b.txt", "a.txt"};
        QTest::newRow("other case") << "A.txt" << QStringList{"A.txt", "c.txt", "b.txt", "a.txt"};
    }
    void duplicatesKeepTheirPlace()
    {
        QFETCH(QString, again);
        QFETCH(QStringList, expected);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        for (const char *name : {"a.txt", "b.txt", "c.txt", "A.txt"})
            f.writeFile(QString::fromLatin1(name), name);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            open(f, f.filePath(QString::fromLatin1(name)));

        open(f, f.filePath(again));

        QStringList paths;
        for (const QString &name : expected)
            paths << f.filePath(name);
        QCOMPARE(storedValues(), paths);
        QCOMPARE(frameEntries(frame), paths);
        QCOMPARE(frame.OpenDocuments().size(), 5); // opened again all the same
    }

    void tenthFilePushesOutTheOldest()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        QStringList paths;
        for (int i = 1; i <= 10; ++i)
            paths << f.writeFile(QStringLiteral("f%1.txt").arg(i), "x");
        for (const QString &path : paths)
            open(f, path);

        QStringList newestFirst;
        for (int i = 9; i >= 1; --i)
            newestFirst << paths[i];
        QCOMPARE(storedValues(), newestFirst);
        QCOMPARE(ReadAllSettings().constLast().first, QStringLiteral("RecentFile9"));
        QCOMPARE(frameEntries(frame), newestFirst);
    }

    void listSurvivesRestart()
    {
        FrameFixture f;
        f.start();
        const QString a = f.writeFile(QStringLiteral("a.txt"), "a");
        const QString b = f.writeFile(QStringLiteral("Mixed Case b.txt"), "b");
        open(f, a);
        open(f, b);

        frmVeltrin &frame = f.restart();
        QCOMPARE(frameEntries(frame), (QStringList{b, a}));
        QCOMPARE(documentEntries(*frame.ActiveDocument()), (QStringList{b, a}));
        // Still listed, so opening it again does not duplicate it.
        open(f, a);
        QCOMPARE(storedValues(), (QStringList{b, a}));
    }

    void clickOnEntryOpensWithoutMovingIt_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::newRow("frame entry") << true;
        QTest::newRow("document entry") << false;
    }
    void clickOnEntryOpensWithoutMovingIt()
    {
        QFETCH(bool, fromFrame);
        FrameFixture f;
        frmVeltrin &frame = f.start();
        // A recent entry loads any size.
        const QString big = f.writeFile(QStringLiteral("big.txt"), QByteArray(70000, 'b'));
        const QString small = f.writeFile(QStringLiteral("small.txt"), "s");
        WriteSetting(QStringLiteral("RecentFile1"), small);
        WriteSetting(QStringLiteral("RecentFile2"), big);
        frame.Recent().Refresh();
        frame.ActiveDocument()->close();
        QVERIFY(frame.State().DocumentButtonsHidden);
        if (!fromFrame) {
            frame.NewDocument();
            frame.Recent().Refresh();
        }

        if (fromFrame)
            frame.mnuRecentFile[1]->trigger();
        else
            frame.ActiveDocument()->mnuRecentFile[2]->trigger();

        QCOMPARE(frame.ActiveDocument()->FilePath(), big);
        QCOMPARE(frame.ActiveDocument()->Text1->Text().size(), 70000);
        QCOMPARE(storedValues(), (QStringList{small, big}));
        // Only the frame's entries bring the document buttons back with the flag.
        QCOMPARE(!frame.State().DocumentButtonsHidden, fromFrame);
        QVERIFY(f.desktop->messages.isEmpty());
    }

    // An "&" in a file name is shown as it is, not taken for an access key, and the entry opens
    // that very file.
    void ampersandInFileName()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.writeFile(QStringLiteral("Tom & Jerry.txt"), QByteArray("abc"));
        open(f, path);
        QCOMPARE(frame.mnuRecentFile[0]->text(), QString(path).replace(QStringLiteral("&"), QStringLiteral("&&")));
        QCOMPARE(frameEntries(frame), QStringList{path});
        // Listed already: opening it again adds nothing.
        open(f, path);
        QCOMPARE(storedValues(), QStringList{path});
        frame.mnuRecentFile[0]->trigger();
        QCOMPARE(frame.ActiveDocument()->FilePath(), path);
        QCOMPARE(frame.OpenDocuments().size(), 4);
        QVERIFY(f.desktop->messages.isEmpty());
    }

    void clickOnEntryWhoseFileIsGone()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString gone = f.filePath(QStringLiteral("gone.txt"));
        WriteSetting(QStringLiteral("RecentFile1"), gone);
        frame.Recent().Refresh();
        const int upperBound = frame.State().Registry.UpperBound();

        frame.mnuRecentFile[0]->trigger();

        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].text, gone + QStringLiteral(" ﾌｧｲﾙを開けません。"));
        QCOMPARE(f.desktop->messages[0].style, 0);
        QCOMPARE(frame.OpenDocuments().size(), 1);
        QCOMPARE(frame.State().Registry.UpperBound(), upperBound);
        QCOMPARE(storedValues(), QStringList{gone});
        QVERIFY(frame.mnuRecentFile[0]->isVisible());
    }

    // A section written by something else may hold more entries than the menus have places.
    void longSectionIsOrderedByNumber()
    {
        for (int i = 1; i <= 12; ++i)
            WriteSetting(QStringLiteral("RecentFile%1").arg(i), QStringLiteral("/p%1").arg(i));
        const auto pairs = ReadAllSettings();
        QCOMPARE(pairs.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(pairs[i].first, QStringLiteral("RecentFile%1").arg(i + 1));
            QCOMPARE(pairs[i].second, QStringLiteral("/p%1").arg(i + 1));
        }

        FrameFixture f;
        frmVeltrin &frame = f.start();
        QCOMPARE(frameEntries(frame).size(), 11);
        QCOMPARE(frame.mnuRecentFile[10]->text(), QStringLiteral("/p11"));
        QCOMPARE(documentEntries(*frame.ActiveDocument()).size(), 10);
        QCOMPARE(frame.ActiveDocument()->mnuRecentFile[10]->text(), QStringLiteral("/p10"));
        // A push moves only the first eight down; the ninth is overwritten, later keys stay.
        PushRecentFile(QStringLiteral("/new"));
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), QStringLiteral("/new"));
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile9")), QStringLiteral("/p8"));
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile10")), QStringLiteral("/p10"));
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile11")), QStringLiteral("/p11"));
    }

    // Entries once shown stay: a shorter list (written elsewhere) does not hide them again.
    void nothingIsHiddenAgain()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        WriteSetting(QStringLiteral("RecentFile1"), QStringLiteral("/one"));
        WriteSetting(QStringLiteral("RecentFile2"), QStringLiteral("/two"));
        frame.Recent().Refresh();
        init();
        WriteSetting(QStringLiteral("RecentFile1"), QStringLiteral("/three"));
        frame.Recent().Refresh();
        QCOMPARE(frameEntries(frame), (QStringList{"/three", "/two"}));
    }
};

QTEST_MAIN(tst_recent)
#include "tst_recent.moc"
