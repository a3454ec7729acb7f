// Reading and writing whole files as they really are on disk: FIFOs, devices, links to both,
// hard links, permissions, a file-size limit that stops a write midway. Real files in a
// temporary folder; nothing here needs root (see tst_fileaccess_root for the rest).

#include "support/FrameFixture.h"

#include "fileaccess/FileReading.h"
#include "fileaccess/SafeSave.h"
#include "desktop/Geometry.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"
#include "frame/PhraseFile.h"
#include "frame/listform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Writes and fails the test with the message when the write fails.
#define WRITES(path, bytes)                                                                                 \
    do {                                                                                                    \
        const std::optional<QString> failure_ = WriteWholeFile(path, bytes);                               \
        QVERIFY2(!failure_, qPrintable(failure_.value_or(QString())));                                      \
    } while (false)

namespace {

const QString kNotRegular = QStringLiteral("通常のﾌｧｲﾙではありません");

// What is put at a path for a case: a FIFO, a link to one, a link to a device, a folder ...
enum class Thing { Fifo, LinkToFifo, LinkToDevZero, Folder, LinkToFolder, Missing, DanglingLink };

void make(Thing thing, const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const QByteArray fifo = p + ".fifo";
    switch (thing) {
    case Thing::Fifo:
        QVERIFY(::mkfifo(p.constData(), 0644) == 0);
        break;
    case Thing::LinkToFifo:
        QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
        QVERIFY(::symlink(fifo.constData(), p.constData()) == 0);
        break;
    case Thing::LinkToDevZero:
        QVERIFY(::symlink("/dev/zero", p.constData()) == 0);
        break;
    case Thing::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Thing::LinkToFolder:
        QVERIFY(QDir().mkdir(path + QStringLiteral(".d")));
        QVERIFY(::symlink((p + ".d").constData(), p.constData()) == 0);
        break;
    case Thing::Missing:
        break;
    case Thing::DanglingLink:
        QVERIFY(::symlink("nowhere/gone.txt", p.constData()) == 0);
        break;
    }
}

QByteArray readBytes(const QString &path)
{
    return FrameFixture::readFile(path);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Limits the size of files this process writes for as long as it lives; a write past it fails
// with EFBIG instead of a signal, as in the program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

} // namespace

Q_DECLARE_METATYPE(Thing)

class tst_fileaccess : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }

    // Each of these would hang (a FIFO waits for a writer) or read without end (a device), or
    // is no file at all; none may be read, and none may be waited on.
    void readRefusesAnythingButARegularFile_data()
    {
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<int>("failure");
        QTest::newRow("FIFO") << Thing::Fifo << int(ReadFailure::CannotOpen);
        QTest::newRow("link to a FIFO") << Thing::LinkToFifo << int(ReadFailure::CannotOpen);
        QTest::newRow("link to /dev/zero") << Thing::LinkToDevZero << int(ReadFailure::CannotOpen);
        QTest::newRow("folder") << Thing::Folder << int(ReadFailure::CannotOpen);
        QTest::newRow("link to a folder") << Thing::LinkToFolder << int(ReadFailure::CannotOpen);
        QTest::newRow("nothing there") << Thing::Missing << int(ReadFailure::Missing);
        QTest::newRow("link to nothing") << Thing::DanglingLink << int(ReadFailure::Missing);
    }
    void readRefusesAnythingButARegularFile()
    {
        QFETCH(Thing, thing);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        make(thing, path);
        const ReadResult read = ReadWholeFile(path, 65000);
        QCOMPARE(int(read.failure), failure);
        QVERIFY(read.bytes.isEmpty());
        QVERIFY(!read.error.isEmpty());
    }

    // The limit holds whatever size the file reports: /proc files report 0 and still hold text.
    void readTakesAtMostTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << 0 << 10 << true;
        QTest::newRow("at the limit") << 10 << 10 << true;
        QTest::newRow("one byte over") << 11 << 10 << false;
        QTest::newRow("far over") << 100000 << 65000 << false;
    }
    void readTakesAtMostTheLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        const QByteArray bytes(size, 'x');
        writeBytes(path, bytes);
        // Through a link as well: links are followed to the file.
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(path, link));
        for (const QString &p : {path, link}) {
            const ReadResult read = ReadWholeFile(p, limit);
            QCOMPARE(read.ok(), ok);
            QCOMPARE(read.bytes, ok ? bytes : QByteArray());
            if (!ok)
                QCOMPARE(int(read.failure), int(ReadFailure::TooLarge));
        }
    }
    void readDoesNotTrustTheReportedSize()
    {
        const QString path = QStringLiteral("/proc/self/status");
        QCOMPARE(statOf(path).st_size, off_t(0));
        const ReadResult whole = ReadWholeFile(path, 1 << 20);
        QVERIFY(whole.ok());
        QVERIFY(whole.bytes.startsWith("Name:"));
        const ReadResult limited = ReadWholeFile(path, 16);
        QCOMPARE(int(limited.failure), int(ReadFailure::TooLarge));
    }

    // Saving through a link writes the file it points to; the link stays a link.
    void writeThroughLinks()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("real"));
        const QString target = dir.filePath(QStringLiteral("real/a.txt"));
        writeBytes(target, "old\r\n");
        const QString link = dir.filePath(QStringLiteral("a.txt"));            // relative link
        const QString chain = dir.filePath(QStringLiteral("chain.txt"));       // link to the link
        QVERIFY(::symlink("real/a.txt", QFile::encodeName(link).constData()) == 0);
        QVERIFY(::symlink("a.txt", QFile::encodeName(chain).constData()) == 0);

        WRITES(link, "one\r\n");
        QCOMPARE(readBytes(target), QByteArray("one\r\n"));
        WRITES(chain, "two\r\n");
        QCOMPARE(readBytes(target), QByteArray("two\r\n"));
        QVERIFY(S_ISLNK(statOf(link).st_mode));
        QVERIFY(S_ISLNK(statOf(chain).st_mode));
        QCOMPARE(QFile::symLinkTarget(link), target);

        // A link whose file is still to be made: the file is made where it points.
        const QString dangling = dir.filePath(QStringLiteral("new.txt"));
        QVERIFY(::symlink("real/new.txt", QFile::encodeName(dangling).constData()) == 0);
        WRITES(dangling, "new\r\n");
        QVERIFY(S_ISLNK(statOf(dangling).st_mode));
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("real/new.txt"))), QByteArray("new\r\n"));
        QCOMPARE(FrameFixture::leftovers(dir.filePath(QStringLiteral("real")), {QStringLiteral("a.txt"), QStringLiteral("new.txt")}), QStringList());
    }

    // Saving onto a FIFO or a device, directly or through a link, is refused with a message and
    // leaves both the link and the special file as they were. (As root this once replaced
    // /dev/zero itself.)
    void writeRefusesSpecialTargets_data()
    {
        QTest::addColumn<Thing>("thing");
        QTest::newRow("FIFO") << Thing::Fifo;
        QTest::newRow("link to a FIFO") << Thing::LinkToFifo;
        QTest::newRow("link to /dev/zero") << Thing::LinkToDevZero;
        QTest::newRow("folder") << Thing::Folder;
        QTest::newRow("link to a folder") << Thing::LinkToFolder;
    }
    void writeRefusesSpecialTargets()
    {
        QFETCH(Thing, thing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        make(thing, path);
        const struct stat before = statOf(path);
        const struct stat zeroBefore = statOf(QStringLiteral("/dev/zero"));

        const std::optional<QString> failure = WriteWholeFile(path, "text\r\n");

        QVERIFY(failure);
        QVERIFY2(failure->contains(path), qPrintable(*failure));
        const bool folder = thing == Thing::Folder || thing == Thing::LinkToFolder;
        QVERIFY2(failure->contains(folder ? QStringLiteral("ﾌｫﾙﾀﾞです") : kNotRegular), qPrintable(*failure));
        const struct stat after = statOf(path);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(statOf(QStringLiteral("/dev/zero")).st_rdev, zeroBefore.st_rdev);
        QVERIFY(S_ISCHR(statOf(QStringLiteral("/dev/zero")).st_mode));
    }

    // A file with two names is written in place: both names see the new text, and stay one file.
    void writeKeepsHardLinksTogether()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        writeBytes(a, "old text, longer than the new one\r\n");
        QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()) == 0);
        QVERIFY(::chmod(QFile::encodeName(a).constData(), 0640) == 0);
        const ino_t inode = statOf(a).st_ino;

        WRITES(a, "new\r\n");

        QCOMPARE(readBytes(a), QByteArray("new\r\n"));
        QCOMPARE(readBytes(b), QByteArray("new\r\n"));
        QCOMPARE(statOf(a).st_ino, inode);
        QCOMPARE(statOf(b).st_nlink, nlink_t(2));
        QCOMPARE(statOf(a).st_mode & 07777, mode_t(0640));
        // The copy of the old content is gone once the new one is safely written.
        QCOMPARE(FrameFixture::leftovers(dir.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}), QStringList());
    }

    // A stamp tells a file another program wrote from one it left alone, also where that
    // program put the old size and time back, and also from a stamp kept without the status
    // change time (as older versions kept it).
    void stampTellsAChangedFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("olderStamp");
        QTest::addColumn<int>("expected");
        for (const bool older : {false, true}) {
            const char *kind = older ? "stamp without status time" : "stamp";
            QTest::addRow("%s, left alone", kind) << "left alone" << older << int(DiskState::Same);
            QTest::addRow("%s, rewritten longer", kind) << "longer" << older << int(DiskState::Changed);
            QTest::addRow("%s, only its mode changed", kind) << "mode" << older << int(DiskState::Same);
        }
        QTest::newRow("stamp, rewritten, size and time put back") << "time put back" << false << int(DiskState::Changed);
    }
    void stampTellsAChangedFile()
    {
        QFETCH(QString, how);
        QFETCH(bool, olderStamp);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QByteArray name = QFile::encodeName(path);
        writeBytes(path, "ours\r\n");
        // Written an hour ago: size and time alone would decide.
        timespec old[2] = {};
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= 3600;
        old[1] = old[0];
        QVERIFY(::utimensat(AT_FDCWD, name.constData(), old, 0) == 0);
        const ReadResult read = ReadWholeFile(path, 1000);
        QVERIFY(read.ok());
        FileStamp stamp = read.stamp;
        QVERIFY(stamp.changedNs != 0);
        if (olderStamp)
            stamp.changedNs = 0;
        QTest::qSleep(20); // past a tick of the kernel's coarse clock
        if (how == QLatin1String("longer")) {
            writeBytes(path, "ours, longer\r\n");
        } else if (how == QLatin1String("mode")) {
            QVERIFY(::chmod(name.constData(), 0640) == 0);
        } else if (how == QLatin1String("time put back")) {
            writeBytes(path, "XXXX\r\n");
            QVERIFY(::utimensat(AT_FDCWD, name.constData(), old, 0) == 0);
            QCOMPARE(statOf(path).st_ino, ino_t(stamp.inode));
        }
        QCOMPARE(int(CompareWithDisk(path, stamp)), expected);
    }

    // A file of one's own with one name is replaced whole, and keeps its permissions.
    void replacedFileKeepsItsPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600") << 0600;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0755") << 0755;
    }
    void replacedFileKeepsItsPermissions()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        writeBytes(path, "old\r\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        WRITES(path, "new\r\n");
        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
        QCOMPARE(int(statOf(path).st_mode & 07777), mode);
        QCOMPARE(statOf(path).st_uid, ::geteuid());
        QCOMPARE(FrameFixture::leftovers(dir.path(), {QStringLiteral("a.txt")}), QStringList());
    }

    // Extended attributes stay with a replaced file: a tag of the user's, and an access list
    // that lets another user read it (where setfacl is installed).
    void replacedFileKeepsItsAttributes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QByteArray name = QFile::encodeName(path);
        writeBytes(path, "old\r\n");
        if (::setxattr(name.constData(), "user.korvi.tag", "letters", 7, 0) != 0)
            QSKIP("the temporary folder's file system keeps no user attributes");
        const bool acl = QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:nobody:r"), path}) == 0;
        const ino_t before = statOf(path).st_ino;
        WRITES(path, "new\r\n");
        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
        QVERIFY2(statOf(path).st_ino != before, "the file was written in place, not replaced");
        char value[16] = {};
        QCOMPARE(::getxattr(name.constData(), "user.korvi.tag", value, sizeof value), ssize_t(7));
        QCOMPARE(QByteArray(value), QByteArray("letters"));
        if (acl) {
            QProcess getfacl;
            getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("-c"), path});
            QVERIFY(getfacl.waitForFinished());
            QVERIFY2(getfacl.readAllStandardOutput().contains("user:nobody:r--"), "the access list was lost");
        }
        QCOMPARE(FrameFixture::leftovers(dir.path(), {QStringLiteral("a.txt")}), QStringList());
    }

    // A write stopped midway (here by a file-size limit) names the file and the reason, and the
    // old content survives: untouched beside a replaced file, or put back and also copied aside
    // for a file written in place.
    void writeStoppedMidwayKeepsTheOldContent_data()
    {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("replaced whole") << false;
        QTest::newRow("written in place") << true;
    }
    void writeStoppedMidwayKeepsTheOldContent()
    {
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.txt"));
        const QByteArray old("old\r\n");
        writeBytes(path, old);
        if (hardLinked)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(QStringLiteral("other.txt"))).constData()) == 0);

        std::optional<QString> failure;
        {
            FileSizeLimit limit(1000);
            QVERIFY(limit.ok());
            failure = WriteWholeFile(path, QByteArray(5000, 'n'));
        }

        QVERIFY(failure);
        QVERIFY2(failure->startsWith(path + QStringLiteral(" に保存できません。")), qPrintable(*failure));
        QVERIFY2(failure->contains(QStringLiteral("ﾌｧｲﾙの大きさの制限を超えました。")), qPrintable(*failure));
        QCOMPARE(readBytes(path), old);
        QStringList expected{QStringLiteral("letter.txt")};
        if (hardLinked) {
            expected << QStringLiteral("other.txt");
            QCOMPARE(readBytes(dir.filePath(QStringLiteral("other.txt"))), old);
            // The message says where the copy is, and the copy holds the old content.
            const QStringList copies = FrameFixture::leftovers(dir.path(), expected);
            QCOMPARE(copies.size(), 1);
            const QString copy = dir.filePath(copies.first());
            QVERIFY2(failure->contains(copy), qPrintable(*failure));
            QCOMPARE(readBytes(copy), old);
            QCOMPARE(statOf(copy).st_mode & 0777, mode_t(0600));
            QVERIFY(failure->contains(QStringLiteral("元の内容に戻しました")));
        } else {
            QCOMPARE(FrameFixture::leftovers(dir.path(), expected), QStringList());
        }
    }

    // The Open command and the recent entries refuse FIFOs and devices with the cannot-open
    // message, at once, and read nothing from them.
    void openRefusesSpecialFiles_data()
    {
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<bool>("fromRecentEntry");
        QTest::newRow("FIFO, Open") << Thing::Fifo << false;
        QTest::newRow("FIFO, recent entry") << Thing::Fifo << true;
        QTest::newRow("link to /dev/zero, Open") << Thing::LinkToDevZero << false;
        QTest::newRow("link to /dev/zero, recent entry") << Thing::LinkToDevZero << true;
        QTest::newRow("link to a FIFO, Open") << Thing::LinkToFifo << false;
    }
    void openRefusesSpecialFiles()
    {
        QFETCH(Thing, thing);
        QFETCH(bool, fromRecentEntry);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
            .remove(QStringLiteral("Recent Files"));
        FrameFixture f;
        frmVeltrin &frame = f.start();
        const QString path = f.filePath(QStringLiteral("memo.txt"));
        make(thing, path);
        const int upperBound = frame.State().Registry.UpperBound();

        if (fromRecentEntry) {
            QVERIFY(!LoadDocument(frame, path));
        } else {
            f.desktop->fileAnswers.enqueue(path);
            OpenCommand(frame);
        }

        QCOMPARE(f.desktop->messages.size(), 1);
        QCOMPARE(f.desktop->messages[0].text, path + QStringLiteral(" ﾌｧｲﾙを開けません。"));
        QCOMPARE(f.desktop->messages[0].style, 0);
        QCOMPARE(frame.OpenDocuments().size(), 1);
        QCOMPARE(frame.State().Registry.UpperBound(), upperBound);
        QVERIFY(!f.desktop->BusyPointer());
    }

    // Special layout and phrase files give the design places and no phrases; start-up goes on.
    void startUpWithSpecialLayoutAndPhraseFiles_data()
    {
        QTest::addColumn<Thing>("thing");
        QTest::newRow("FIFOs") << Thing::Fifo;
        QTest::newRow("links to /dev/zero") << Thing::LinkToDevZero;
        QTest::newRow("links to FIFOs") << Thing::LinkToFifo;
        QTest::newRow("folders") << Thing::Folder;
    }
    void startUpWithSpecialLayoutAndPhraseFiles()
    {
        QFETCH(Thing, thing);
        FrameFixture f(QByteArray(), QByteArray(), false, false);
        make(thing, f.filePath(QStringLiteral("pset.txt")));
        make(thing, f.filePath(QStringLiteral("settei.txt")));
        QVERIFY(!ReadLayoutFile(f.filePath(QStringLiteral("pset.txt"))));
        QCOMPARE(ReadPhraseFile(f.filePath(QStringLiteral("settei.txt"))), QStringList());

        frmVeltrin &frame = f.start();

        QCOMPARE(frame.frameGeometry().left(), TwipsToPixelsX(Layout::Design().frame.left));
        QCOMPARE(frame.Palette()->List1->count(), 0);
        QCOMPARE(frame.OpenDocuments().size(), 1);
        QVERIFY(f.desktop->messages.isEmpty());
    }

    // A stamp kept as text (in a recovery copy) reads back whole; fields of other versions are
    // passed over, and text that is no stamp, or a damaged number, gives none.
    void stampAsText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("hash");
        QTest::newRow("every field") << QByteArray("size=12 modified=1797000000123456789 changed=1797000000223456789 device=2049 "
                                                   "inode=7 taken=1797000001 hash=0a0b")
                                     << true << qint64(12) << QByteArray::fromHex("0a0b");
        QTest::newRow("a field of a later version") << QByteArray("size=12 born=1797000000123456789 modified=5") << true
                                                    << qint64(12) << QByteArray();
        // Kept before the status change time was: read with none, which is then not compared.
        QTest::newRow("no status change time") << QByteArray("size=12 modified=5 device=2049 inode=7 taken=6") << true
                                               << qint64(12) << QByteArray();
        QTest::newRow("fields in another order") << QByteArray("hash=ff inode=3 size=0") << true << qint64(0) << QByteArray::fromHex("ff");
        QTest::newRow("no size") << QByteArray("modified=5 inode=3") << false << qint64(0) << QByteArray();
        QTest::newRow("a damaged number") << QByteArray("size=12 modified=5x") << false << qint64(0) << QByteArray();
        QTest::newRow("a size below zero") << QByteArray("size=-1") << false << qint64(0) << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << qint64(0) << QByteArray();
    }
    void stampAsText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QFETCH(qint64, size);
        QFETCH(QByteArray, hash);
        const std::optional<FileStamp> stamp = FileStampFromText(text);
        QCOMPARE(stamp.has_value(), reads);
        if (!reads)
            return;
        QCOMPARE(stamp->size, size);
        QCOMPARE(stamp->hash, hash);
        QCOMPARE(stamp->changedNs, text.contains("changed=") ? qint64(1797000000223456789) : qint64(0));
        QCOMPARE(FileStampFromText(FileStampText(*stamp)).has_value(), true);
        QCOMPARE(FileStampText(*FileStampFromText(FileStampText(*stamp))), FileStampText(*stamp));
    }

    // The stamp another run of the program took (the editor before a crash) still matches the
    // file it stamped, by its content too; Qt's seeded hashes differ from one process to the next.
    void stampFromAnotherRunMatches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memo.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(70000, 'x') + "末");
        file.close();
        const ReadResult here = ReadWholeFile(path, 1 << 20);
        QVERIFY(here.ok());
        QVERIFY(!here.stamp.hash.isEmpty());
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stamp"), path});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        const std::optional<FileStamp> there = FileStampFromText(other.readAllStandardOutput().trimmed());
        QVERIFY(there);
        QCOMPARE(there->hash.toHex(), here.stamp.hash.toHex());
        // Taken just after the file was written: only the content can tell it from a later write.
        QCOMPARE(CompareWithDisk(path, *there), DiskState::Same);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write("y");
        file.close();
        QCOMPARE(CompareWithDisk(path, *there), DiskState::Changed);
    }
};

int main(int argc, char **argv)
{
    // The other run of stampFromAnotherRunMatches: prints the stamp of the file it reads.
    if (argc >= 3 && qstrcmp(argv[1], "--stamp") == 0) {
        const ReadResult read = ReadWholeFile(QString::fromLocal8Bit(argv[2]), 1 << 20);
        std::fputs(FileStampText(read.stamp).constData(), stdout);
        return read.ok() ? 0 : 1;
    }
    QApplication app(argc, argv);
    tst_fileaccess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fileaccess.moc"
