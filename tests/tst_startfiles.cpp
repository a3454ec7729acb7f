#include "FrameFixture.h"

#include "desktop/Geometry.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/CommandWiring.h"
#include "frame/DataFiles.h"
#include "frame/LayoutFile.h"
#include "frame/listform.h"
#include "recent/RecentFiles.h"

#include <QDir>
#include <QHash>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <optional>
#include <unistd.h>

// Where the layout and phrase files are found and kept, files named on the command line and
// files dropped on the frame.

namespace {

const QByteArray kShippedLayout("100,9000,7000\r\n9500,2000,6000\r\n");
const QByteArray kShippedPhrases("\x82\xa0\x82\xa2\r\n\x82\xa4\r\n"); // あい, う in code page 932
// About 115 KB of UTF-8, as a Linux editor saves a long log or note: Japanese lines, LF breaks.
QString utf8Text()
{
    QString text;
    for (int line = 1; text.size() * 3 < 115 * 1024; ++line)
        text += QStringLiteral("%1 行目: 吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n").arg(line);
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An installed program: prefix/bin holds it, prefix/share/veltrin-korvi the shipped defaults,
// and the user's configuration lives in home/config.
struct Installation {
    QTemporaryDir root;
    QString bin() const { return root.filePath(QStringLiteral("prefix/bin")); }
    QString shared() const { return root.filePath(QStringLiteral("prefix/share/veltrin-korvi")); }
    QString config() const { return root.filePath(QStringLiteral("home/config")); }
    QString user() const { return QDir(config()).filePath(QStringLiteral("Veltrin")); }

    Installation()
    {
        QDir().mkpath(bin());
        writeAll(QDir(shared()).filePath(QStringLiteral("pset.txt")), kShippedLayout);
        writeAll(QDir(shared()).filePath(QStringLiteral("settei.txt")), kShippedPhrases);
        // QStandardPaths reads the variable on every call.
        qputenv("XDG_CONFIG_HOME", config().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("nothing")).toLocal8Bit());
    }
    DataFile file(const QString &name) const { return DataFile(DataFolders::ForProgram(bin()), name); }
};

// For as long as it lives, the program folder cannot be written: closed by its permissions, and
// for root the process runs as nobody meanwhile (the saved user id brings root back).
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser(const QString &root, const QString &closedFolder)
        : m_closed(closedFolder)
    {
        QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        QFile::setPermissions(root, kOpen);
        while (all.hasNext())
            QFile::setPermissions(all.next(), kOpen);
        QFile::setPermissions(closedFolder, kClosed);
        m_root = ::getuid() == 0;
        m_ok = !m_root || ::setresuid(65534, 65534, 0) == 0;
    }
    ~AsUnprivilegedUser()
    {
        if (m_root && m_ok && ::setresuid(0, 0, 0) != 0)
            qFatal("could not become root again");
        QFile::setPermissions(m_closed, kOpen);
    }
    bool ok() const { return m_ok; }

private:
    static constexpr QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    static constexpr QFile::Permissions kClosed = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QString m_closed;
    bool m_root = false;
    bool m_ok = false;
};

} // namespace

class tst_startfiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QByteArray m_configHome;

private slots:
    void initTestCase()
    {
        UseSettingsFolder(m_settingsDir.path());
        m_configHome = qgetenv("XDG_CONFIG_HOME");
    }
    void init() { QSettings().remove(QStringLiteral("Recent Files")); }
    void cleanup() { qputenv("XDG_CONFIG_HOME", m_configHome); }

    // A program folder holding its own files keeps using them; nothing goes to the user's folder.
    void filesNextToProgramStayThere()
    {
        Installation inst;
        writeAll(QDir(inst.bin()).filePath(QStringLiteral("pset.txt")), "1,2,3\r\n4,5,6\r\n");
        const DataFile layout = inst.file(QStringLiteral("pset.txt"));
        QCOMPARE(layout.PathToRead(), layout.ProgramPath());
        QCOMPARE(layout.Write("7,8,9\r\n1,2,3\r\n"), std::nullopt);
        QCOMPARE(readAll(layout.ProgramPath()), QByteArray("7,8,9\r\n1,2,3\r\n"));
        QVERIFY(!QFileInfo::exists(inst.user()));
    }

    // An installed program: the user's copies are seeded from the shipped defaults once, and
    // what the user keeps there is never replaced by them again.
    void userCopiesAreSeededOnce()
    {
        Installation inst;
        const DataFile phrases = inst.file(QStringLiteral("settei.txt"));
        QCOMPARE(phrases.PathToRead(), phrases.UserPath());
        QCOMPARE(phrases.UserPath(), QDir(inst.user()).filePath(QStringLiteral("settei.txt")));
        QCOMPARE(readAll(phrases.UserPath()), kShippedPhrases);

        writeAll(phrases.UserPath(), "mine\r\n");
        QCOMPARE(phrases.PathToRead(), phrases.UserPath());
        QCOMPARE(readAll(phrases.UserPath()), QByteArray("mine\r\n"));

        const DataFile layout = inst.file(QStringLiteral("pset.txt"));
        QCOMPARE(layout.Write("1,2,3\r\n4,5,6\r\n"), std::nullopt);
        QCOMPARE(layout.PathToRead(), layout.UserPath());
        QCOMPARE(readAll(layout.UserPath()), QByteArray("1,2,3\r\n4,5,6\r\n"));
        QVERIFY(!QFileInfo::exists(layout.ProgramPath()));
    }

    // A program folder the user cannot write: its copies are the defaults, the layout is kept per user.
    void readOnlyProgramFolder()
    {
        Installation inst;
        writeAll(QDir(inst.bin()).filePath(QStringLiteral("pset.txt")), "1,2,3\r\n4,5,6\r\n");
        // Root writes anywhere: the case runs as nobody, whom the folder is closed to.
        const AsUnprivilegedUser user(inst.root.path(), inst.bin());
        QVERIFY(user.ok());
        QVERIFY(!QFileInfo(inst.bin()).isWritable());
        const DataFile layout = inst.file(QStringLiteral("pset.txt"));
        QCOMPARE(layout.PathToRead(), layout.UserPath());
        QCOMPARE(readAll(layout.UserPath()), QByteArray("1,2,3\r\n4,5,6\r\n"));
        QCOMPARE(layout.Write("7,8,9\r\n1,2,3\r\n"), std::nullopt);
        QCOMPARE(readAll(layout.ProgramPath()), QByteArray("1,2,3\r\n4,5,6\r\n"));
        QCOMPARE(readAll(layout.UserPath()), QByteArray("7,8,9\r\n1,2,3\r\n"));
        QCOMPARE(layout.PathToRead(), layout.UserPath());
    }

    // No per-user folder can be made: the shipped phrases still show, and the layout's write
    // fails with a reason naming the file.
    void userFolderCannotBeMade()
    {
        Installation inst;
        writeAll(inst.config(), "a file where the folder should be");
        const DataFile phrases = inst.file(QStringLiteral("settei.txt"));
        QCOMPARE(phrases.PathToRead(), QDir(inst.shared()).filePath(QStringLiteral("settei.txt")));
        const auto failure = inst.file(QStringLiteral("pset.txt")).Write("1,2,3\r\n4,5,6\r\n");
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("pset.txt")), qPrintable(*failure));
    }

    // The whole round as a user meets it: first start with the shipped phrases, Exit keeps the
    // layout per user without a word, and the next start takes it up.
    void installedFrameKeepsLayoutPerUser()
    {
        Installation inst;
        ScriptedDesktop desktop(inst.bin());
        QPoint moved;
        {
            frmVeltrin frame(desktop);
            CommandWiring::Attach(frame);
            frame.Form_Load();
            QCOMPARE(frame.Palette()->List1->count(), 2);
            QCOMPARE(frame.Palette()->List1->item(0)->text(), QStringLiteral("あい"));
            QCOMPARE(frame.frameGeometry().width(), TwipsToPixelsX(9000));
            frame.move(TwipsToPixelsX(1500), frame.y());
            frame.ActiveDocument()->mnuFileExit->trigger();
            QVERIFY(frame.ProgramEnded());
        }
        QVERIFY(desktop.messages.isEmpty());
        const auto kept = ReadLayoutFile(QDir(inst.user()).filePath(QStringLiteral("pset.txt")));
        QVERIFY(kept);
        QCOMPARE(kept->frame.left, 1500);
        QVERIFY(!QFileInfo::exists(QDir(inst.bin()).filePath(QStringLiteral("pset.txt"))));
        frmVeltrin again(desktop);
        CommandWiring::Attach(again);
        again.Form_Load();
        QCOMPARE(again.frameGeometry().left(), TwipsToPixelsX(1500));
    }

    // The per-user layout cannot be written: reported as any failed layout write is.
    void failedUserLayoutIsReported()
    {
        Installation inst;
        QDir().mkpath(QDir(inst.user()).filePath(QStringLiteral("pset.txt"))); // a folder in its place
        ScriptedDesktop desktop(inst.bin());
        frmVeltrin frame(desktop);
        CommandWiring::Attach(frame);
        frame.Form_Load();
        QVERIFY(frame.close());
        QVERIFY(frame.ProgramEnded());
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].style, MsgStyle::Warning);
        QVERIFY2(desktop.messages[0].text.contains(QStringLiteral("pset.txt")), qPrintable(desktop.messages[0].text));
    }

    // Files named on the command line load as a recent entry loads them (any size), in order, in
    // place of the untitled document; a name with nothing behind it yet is an empty document of
    // that name.
    void commandLineFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("titles");   // open documents, in slot order; "" for 無題
        QTest::addColumn<QStringList>("messages"); // "{path}" stands for the named file's path
        QTest::addColumn<QStringList>("recent");   // RecentFile1, 2, ...
        QTest::newRow("one file") << QStringList{"a.txt"} << QStringList{"{a.txt}"} << QStringList{}
                                  << QStringList{"a.txt"};
        QTest::newRow("two in order") << QStringList{"a.txt", "b.txt"} << QStringList{"{a.txt}", "{b.txt}"}
                                      << QStringList{} << QStringList{"b.txt", "a.txt"};
        QTest::newRow("exactly 65000 bytes") << QStringList{"limit.txt"} << QStringList{"{limit.txt}"}
                                             << QStringList{} << QStringList{"limit.txt"};
        QTest::newRow("65001 bytes") << QStringList{"big.txt"} << QStringList{"{big.txt}"} << QStringList{}
                                     << QStringList{"big.txt"};
        QTest::newRow("115 KB of UTF-8") << QStringList{"utf8.txt"} << QStringList{"{utf8.txt}"} << QStringList{}
                                         << QStringList{"utf8.txt"};
        QTest::newRow("a new name") << QStringList{"新しいメモ.txt"} << QStringList{"{新しいメモ.txt}"} << QStringList{}
                                    << QStringList{"新しいメモ.txt"};
        QTest::newRow("a new name in a missing folder") << QStringList{"gone/memo.txt"} << QStringList{"{gone/memo.txt}"}
                                                        << QStringList{} << QStringList{"gone/memo.txt"};
        QTest::newRow("cannot be opened") << QStringList{"folder"} << QStringList{""}
                                          << QStringList{"{folder} ﾌｧｲﾙを開けません。"} << QStringList{"folder"};
        QTest::newRow("good after bad") << QStringList{"folder", "a.txt"} << QStringList{"{a.txt}"}
                                        << QStringList{"{folder} ﾌｧｲﾙを開けません。"} << QStringList{"a.txt", "folder"};
        // Several that cannot be opened are named together, once, after the others opened.
        QTest::newRow("two folders around a file")
            << QStringList{"folder", "a.txt", "folder2"} << QStringList{"{a.txt}"}
            << QStringList{"次の 2 個のﾌｧｲﾙを開けません。\r\n{folder}\r\n{folder2}"} << QStringList{"folder2", "a.txt", "folder"};
    }
    void commandLineFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, recent);
        FrameFixture f;
        f.writeFile(QStringLiteral("a.txt"), QByteArray("\x82\xa0\r\n"));
        f.writeFile(QStringLiteral("b.txt"), QByteArray("b\r\n"));
        f.writeFile(QStringLiteral("limit.txt"), QByteArray(65000, 'x'));
        f.writeFile(QStringLiteral("big.txt"), QByteArray(65001, 'x'));
        f.writeFile(QStringLiteral("utf8.txt"), utf8Text().toUtf8());
        QDir(f.dirPath()).mkdir(QStringLiteral("folder"));
        QDir(f.dirPath()).mkdir(QStringLiteral("folder2"));
        auto expand = [&f](QString text) {
            for (const char *name : {"a.txt", "b.txt", "limit.txt", "big.txt", "utf8.txt", "新しいメモ.txt", "gone/memo.txt", "folder2", "folder"})
                text.replace(QStringLiteral("{%1}").arg(QString::fromUtf8(name)), f.filePath(QString::fromUtf8(name)));
            return text;
        };
        QStringList paths;
        for (const QString &name : names)
            paths << f.filePath(name);

        frmVeltrin &frame = f.start(paths);

        QStringList shown;
        for (frmNotePad *document : frame.OpenDocuments())
            shown << (document->IsUntitled() ? QString() : document->Title());
        QStringList expected;
        for (const QString &title : titles)
            expected << expand(title).toUpper();
        QCOMPARE(shown, expected);
        // The first document sits in slot 1 whichever it is.
        QCOMPARE(frame.OpenDocuments().first()->Slot(), 1);
        QCOMPARE(frame.ActiveDocument(), frame.OpenDocuments().last());
        if (titles == QStringList{""})
            QCOMPARE(frame.ActiveDocument()->Title(), QStringLiteral("無題"));
        if (names.contains(QStringLiteral("a.txt")))
            QCOMPARE(documentText(frame, f.filePath(QStringLiteral("a.txt"))), QStringLiteral("あ\r\n"));
        // Shown whole, as read.
        if (names.contains(QStringLiteral("big.txt")))
            QCOMPARE(documentText(frame, f.filePath(QStringLiteral("big.txt"))), QString(65001, QLatin1Char('x')));
        if (names.contains(QStringLiteral("utf8.txt"))) {
            QCOMPARE(documentText(frame, f.filePath(QStringLiteral("utf8.txt"))), utf8Text());
            QCOMPARE(frame.ActiveDocument()->Encoding(), TextEncoding::Utf8);
        }
        // A new name: empty, unchanged, code page 932, and nothing on disk yet.
        for (const QString &name : {QStringLiteral("新しいメモ.txt"), QStringLiteral("gone/memo.txt")}) {
            if (!names.contains(name))
                continue;
            frmNotePad *document = frame.ActiveDocument();
            QCOMPARE(document->FilePath(), f.filePath(name));
            QCOMPARE(document->Text1->Text(), QString());
            QCOMPARE(document->Encoding(), TextEncoding::Cp932);
            QVERIFY(!document->IsUntitled());
            QVERIFY(!frame.State().Registry.DocumentStates(document->Slot()).Changed);
            QVERIFY(!QFileInfo::exists(f.filePath(name)));
            QVERIFY(!QFileInfo::exists(f.filePath(QStringLiteral("gone"))));
        }
        QStringList texts;
        for (const auto &message : f.desktop->messages)
            texts << message.text;
        QStringList expectedTexts;
        for (const QString &message : messages)
            expectedTexts << expand(message);
        QCOMPARE(texts, expectedTexts);
        for (int i = 0; i < recent.size(); ++i)
            QCOMPARE(ReadSetting(QStringLiteral("RecentFile%1").arg(i + 1)), f.filePath(recent[i]));
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile%1").arg(recent.size() + 1)), QString());
        // The recent list on screen follows.
        if (!recent.isEmpty())
            QCOMPARE(RecentCaption(frame.ActiveDocument()->mnuRecentFile[1]), f.filePath(recent[0]));
    }

    // Fifty folders handed over by a later start come to one message that names every one of
    // them, not fifty boxes in a row; the files among them still open.
    void manyFoldersHandedOverGiveOneMessage()
    {
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const int before = frame.OpenDocuments().size();
        QStringList handed;
        for (int i = 0; i < 50; ++i) {
            handed << f.filePath(QStringLiteral("フォルダ%1").arg(i));
            QVERIFY(QDir().mkdir(handed.last()));
        }
        handed.insert(25, f.writeFile(QStringLiteral("memo.txt"), "memo\r\n"));
        frame.OpenFiles(handed);
        QCOMPARE(f.desktop->messages.size(), 1);
        const QString message = f.desktop->messages.first().text;
        QVERIFY2(message.startsWith(QStringLiteral("次の 50 個のﾌｧｲﾙを開けません。")), qPrintable(message));
        for (int i = 0; i < 50; ++i)
            QVERIFY2(message.split(QStringLiteral("\r\n")).contains(f.filePath(QStringLiteral("フォルダ%1").arg(i))), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("memo.txt")));
        QCOMPARE(frame.ActiveDocument()->FilePath(), f.filePath(QStringLiteral("memo.txt")));
        QVERIFY(frame.OpenDocuments().size() <= before + 1);
    }

    // A new name's first Ctrl+S writes that file without asking for a name; where it cannot be
    // written, the save fails with the usual message naming the file and the document stays.
    void newNameSavedByCtrlS_data()
    {
        QTest::addColumn<QString>("name");  // under the test's folder unless absolute
        QTest::addColumn<QString>("before"); // what happens before the save
        QTest::addColumn<bool>("written");
        QTest::newRow("a new name") << QStringLiteral("新しいメモ.txt") << QString() << true;
        QTest::newRow("made by another program meanwhile") << QStringLiteral("新しいメモ.txt") << QStringLiteral("made") << true;
        QTest::newRow("a missing folder") << QStringLiteral("gone/memo.txt") << QString() << false;
        QTest::newRow("a folder nobody can write") << QStringLiteral("/proc/korvi-memo.txt") << QString() << false;
    }
    void newNameSavedByCtrlS()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(bool, written);
        FrameFixture f;
        const QString path = QDir::isAbsolutePath(name) ? name : f.filePath(name);
        frmVeltrin &frame = f.start({path});
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frmNotePad *document = frame.ActiveDocument();
        QCOMPARE(document->Title(), path.toUpper());
        QVERIFY(f.desktop->messages.isEmpty());
        QTest::keyClicks(document->Text1, QStringLiteral("abc"));
        if (before == QStringLiteral("made")) {
            f.writeFile(name, QByteArray("theirs\r\n"));
            // Theirs is not overwritten without a word; Yes.
            f.desktop->messageAnswers.enqueue(MsgAnswer::Yes);
        }

        QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);

        QVERIFY(f.desktop->fileDialogs.isEmpty());
        QVERIFY2(f.desktop->unexpected.isEmpty(), qPrintable(f.desktop->unexpected.join(QLatin1Char('\n'))));
        const bool changed = frame.State().Registry.DocumentStates(document->Slot()).Changed;
        if (written) {
            QCOMPARE(readAll(path), QByteArray("abc\r\n"));
            QVERIFY(!changed);
            QCOMPARE(f.desktop->messages.size(), before.isEmpty() ? 0 : 1);
            if (!before.isEmpty())
                QVERIFY2(f.desktop->messages[0].text.contains(QStringLiteral("ほかのﾌﾟﾛｸﾞﾗﾑによって変更されています")),
                         qPrintable(f.desktop->messages[0].text));
        } else {
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(changed);
            QCOMPARE(f.desktop->messages.size(), 1);
            QCOMPARE(f.desktop->messages[0].style, MsgStyle::Warning);
            QVERIFY2(f.desktop->messages[0].text.contains(path), qPrintable(f.desktop->messages[0].text));
            QCOMPARE(document->Title(), path.toUpper());
        }
    }

    // A file named at start that the recent list holds already stays listed once, where it was,
    // however often it is named; the menus show the list as it is.
    void listedFileStaysListedOnce()
    {
        FrameFixture f;
        const QString a = f.writeFile(QStringLiteral("a.txt"), QByteArray("a\r\n"));
        const QString b = f.writeFile(QStringLiteral("b.txt"), QByteArray("b\r\n"));
        PushRecentFile(a);
        PushRecentFile(b);
        for (int start = 0; start < 2; ++start) {
            frmVeltrin &frame = start == 0 ? f.start({a}) : f.restart();
            QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), b);
            QCOMPARE(ReadSetting(QStringLiteral("RecentFile2")), a);
            QCOMPARE(ReadSetting(QStringLiteral("RecentFile3")), QString());
            QCOMPARE(RecentCaption(frame.ActiveDocument()->mnuRecentFile[1]), b);
            QCOMPARE(RecentCaption(frame.ActiveDocument()->mnuRecentFile[2]), a);
            QVERIFY(!frame.ActiveDocument()->mnuRecentFile[3]->isVisible());
        }
    }

    // Where the program works and its dialogs start: its own folder when the user can write
    // there, else the documents folder, else home.
    void workingFolder_data()
    {
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<bool>("documentsExist");
        QTest::addColumn<QString>("expected"); // "program", "documents" or "home"
        QTest::newRow("build folder") << true << true << QStringLiteral("program");
        QTest::newRow("installed, documents folder") << false << true << QStringLiteral("documents");
        QTest::newRow("installed, no documents folder") << false << false << QStringLiteral("home");
    }
    void workingFolder()
    {
        QFETCH(bool, programWritable);
        QFETCH(bool, documentsExist);
        QFETCH(QString, expected);
        Installation inst;
        const QString home = inst.root.filePath(QStringLiteral("home"));
        const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
        if (documentsExist)
            QVERIFY(QDir().mkpath(documents));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        QString got;
        {
            std::optional<AsUnprivilegedUser> user;
            if (!programWritable) {
                user.emplace(inst.root.path(), inst.bin());
                QVERIFY(user->ok());
            }
            got = WorkingFolderFor(inst.bin());
        }
        qputenv("HOME", oldHome);
        const QHash<QString, QString> folders{
            {QStringLiteral("program"), inst.bin()}, {QStringLiteral("documents"), documents}, {QStringLiteral("home"), home}};
        QCOMPARE(QDir::cleanPath(got), QDir::cleanPath(folders[expected]));
    }

    // Files dragged from a file manager and dropped on the frame's empty area or on a document
    // load as a recent entry loads them, whatever their size.
    void droppedFilesOpen_data()
    {
        QTest::addColumn<bool>("onDocument");
        QTest::newRow("on the frame's empty area") << false;
        QTest::newRow("on a document's text") << true;
    }
    void droppedFilesOpen()
    {
        QFETCH(bool, onDocument);
        FrameFixture f;
        const QString a = f.writeFile(QStringLiteral("a.txt"), QByteArray("\x82\xa0\r\n"));
        const QString big = f.writeFile(QStringLiteral("big.txt"), utf8Text().toUtf8());
        frmVeltrin &frame = f.start();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frmNotePad *untitled = frame.ActiveDocument();
        untitled->resize(100, 80);
        const QWidget *target = onDocument ? untitled->Text1->viewport() : frame.MdiArea()->viewport();
        const QPoint at = onDocument ? QPoint(20, 20) : QPoint(frame.MdiArea()->viewport()->width() - 20,
                                                             frame.MdiArea()->viewport()->height() - 20);
        const QPoint inWindow = target->mapTo(&frame, at);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(big), QUrl::fromLocalFile(a)});
        data.setText(QUrl::fromLocalFile(a).toString());
        // Delivered to the frame's window as the platform delivers a drag: enter, move, drop.
        QWindow *window = frame.windowHandle();
        QDragEnterEvent enter(inWindow, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(inWindow, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A move carries the action the enter accepted, as the platform sends it.
        move.setDropAction(enter.dropAction());
        move.accept();
        QCoreApplication::sendEvent(window, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(inWindow, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(drop.isAccepted());

        // Any size, as a recent entry loads it: the 115 KB file shows whole.
        QTRY_COMPARE(frame.OpenDocuments().size(), 3);
        QCOMPARE(frame.OpenDocuments().at(1)->Title(), big.toUpper());
        QCOMPARE(frame.OpenDocuments().at(1)->Text1->Text(), utf8Text());
        QCOMPARE(frame.ActiveDocument()->Title(), a.toUpper());
        QCOMPARE(frame.ActiveDocument()->Text1->Text(), QStringLiteral("あ\r\n"));
        QCOMPARE(f.desktop->messages.size(), 0);
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile1")), a);
        QCOMPARE(ReadSetting(QStringLiteral("RecentFile2")), big);
        // Nothing of the drop went into the document it landed on.
        QCOMPARE(untitled->Text1->Text(), QString());
    }

private:
    static QString documentText(frmVeltrin &frame, const QString &path)
    {
        for (frmNotePad *document : frame.OpenDocuments()) {
            if (document->Title() == path.toUpper())
                return document->Text1->Text();
        }
        return QStringLiteral("(no such document)");
    }
};

QTEST_MAIN(tst_startfiles)
#include "tst_startfiles.moc"
