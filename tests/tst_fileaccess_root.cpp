// Saving where the machine pushes back, as it really happens: a truly full file system (a
// small tmpfs this test mounts), a file of another user, and a read-only folder for an
// unprivileged user (the writer is this executable, run as nobody through setpriv). Needs
// root to mount, to change owners and to change user; otherwise the whole test is skipped.

#include "support/FrameFixture.h"

#include "fileaccess/SafeSave.h"
#include "document/FileCommands.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/LayoutFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Fills the file system holding folder to the last block.
bool fillUp(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    // Then the last partial block, byte by byte.
    while (::write(fd, "f", 1) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// The writer run as another user: --write path text or --layout path, optionally --fsize
// bytes first. Prints the failure and ends with 1, or ends with 0.
int runWriter(const QStringList &args)
{
    QStringList rest = args;
    if (rest.size() >= 2 && rest[0] == QLatin1String("--fsize")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rest[1].toULongLong();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        rest = rest.mid(2);
    }
    std::optional<QString> failure;
    if (rest.size() == 3 && rest[0] == QLatin1String("--write"))
        failure = WriteWholeFile(rest[1], rest[2].toUtf8());
    else if (rest.size() == 2 && rest[0] == QLatin1String("--layout"))
        failure = WriteWholeFile(rest[1], FormatLayout(Layout::Design()));
    else
        failure = QStringLiteral("usage: --write path text | --layout path");
    if (failure) {
        std::fputs(failure->toUtf8().constData(), stdout);
        return 1;
    }
    return 0;
}

} // namespace

class tst_fileaccess_root : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_mountPoint;
    QTemporaryDir m_writerDir;
    bool m_mounted = false;
    QString m_writer; // a copy of this executable that nobody may run

    void remount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
    }

    // Runs the writer as nobody; its exit code and output.
    QPair<int, QString> runAsNobody(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNogroup),
                                                             QStringLiteral("--clear-groups"), m_writer, QStringLiteral("--writer")}
                                                     + args);
        if (!process.waitForFinished(60000))
            return {-1, QStringLiteral("the writer did not finish")};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()) + QString::fromLocal8Bit(process.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
        if (::geteuid() != 0)
            QSKIP("needs root: it mounts a small tmpfs, changes owners and runs a writer as nobody");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed (package util-linux)");
        remount();
        if (!m_mounted)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))));
        // Somewhere nobody may reach: the temporary folders are root's own, closed to others.
        QVERIFY(::chmod(QFile::encodeName(m_mountPoint.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_writerDir.path()).constData(), 0755) == 0);
        m_writer = m_writerDir.filePath(QStringLiteral("writer"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_writer));
        QVERIFY(::chmod(QFile::encodeName(m_writer).constData(), 0755) == 0);
    }
    void cleanupTestCase()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    void init()
    {
        remount();
        QVERIFY(m_mounted);
    }

    // Ctrl+S on a truly full disk: the message names the file and says the disk is full, and
    // the old content is still there (beside the new file, or put back and copied aside).
    void saveOnFullDisk_data()
    {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("own file, replaced whole") << false;
        QTest::newRow("hard-linked file, written in place") << true;
    }
    void saveOnFullDisk()
    {
        QFETCH(bool, hardLinked);
        const QString disk = m_mountPoint.path();
        const QString path = disk + QStringLiteral("/letter.txt");
        const QByteArray old = QByteArray(3000, 'o') + "\r\n";
        writeBytes(path, old);
        if (hardLinked)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(disk + QStringLiteral("/other.txt")).constData()) == 0);
        const QStringList before = entries(disk);

        FrameFixture f;
        frmVeltrin &frame = f.start();
        frmNotePad *document = LoadDocument(frame, path);
        QVERIFY(document);
        QVERIFY(fillUp(disk));
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        document->Text1->setFocus();
        document->Text1->setText(QString(20000, QLatin1Char('n')));
        QTest::keyClick(document->Text1, Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(f.desktop->messages.size(), 1);
        const QString message = f.desktop->messages[0].text;
        QVERIFY2(message.startsWith(path + QStringLiteral(" に保存できません。")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("ﾃﾞｨｽｸの空き容量が足りません。")), qPrintable(message));
        QCOMPARE(f.desktop->messages[0].style, 48);
        QVERIFY(f.frame->State().Registry.DocumentStates(document->Slot()).Changed);
        QCOMPARE(FrameFixture::readFile(path), old);
        QStringList expected = before + QStringList{QStringLiteral("filler")};
        expected.sort();
        QCOMPARE(entries(disk), expected);
        if (hardLinked) {
            QCOMPARE(FrameFixture::readFile(disk + QStringLiteral("/other.txt")), old);
            // No room on the disk for the copy: it went to the temporary folder, and the
            // message says where.
            const qsizetype at = message.indexOf(QStringLiteral("元の内容の控えは "));
            QVERIFY2(at >= 0, qPrintable(message));
            const QString copy = message.mid(at + 9).section(QLatin1Char(' '), 0, 0);
            QVERIFY2(copy.startsWith(QDir::tempPath()), qPrintable(copy));
            QCOMPARE(FrameFixture::readFile(copy), old);
            QFile::remove(copy);
        }
    }

    // File > 終了 on a full disk: pset.txt keeps its content, and the message names it and why.
    void layoutAtExitOnFullDisk()
    {
        const QByteArray tmpdir = qgetenv("TMPDIR");
        // The program folder itself is on the small disk.
        qputenv("TMPDIR", QFile::encodeName(m_mountPoint.path()));
        const QByteArray layout("100,9000,7000\r\n9500,2000,6000\r\n");
        FrameFixture f(layout);
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QVERIFY(f.dirPath().startsWith(m_mountPoint.path()));
        frmVeltrin &frame = f.start();
        QVERIFY(fillUp(m_mountPoint.path()));

        frame.ActiveDocument()->mnuFileExit->trigger();

        QVERIFY(frame.ProgramEnded());
        const QString pset = f.filePath(QStringLiteral("pset.txt"));
        QCOMPARE(FrameFixture::readFile(pset), layout);
        QCOMPARE(f.desktop->messages.size(), 1);
        const QString message = f.desktop->messages[0].text;
        QVERIFY2(message.startsWith(pset + QStringLiteral(" に保存できません。")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("ﾃﾞｨｽｸの空き容量が足りません。")), qPrintable(message));
        QCOMPARE(entries(f.dirPath()), (QStringList{QStringLiteral("pset.txt"), QStringLiteral("settei.txt")}));
    }

    // Root saving another user's file, or its own file of another group: the same owner, the
    // same group, the same permissions (and for another user's file, the very same file).
    void ownerGroupAndPermissionsStay_data()
    {
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("group");
        QTest::newRow("nobody's file") << uint(kNobody) << uint(kNogroup);
        QTest::newRow("root's file of group nogroup") << 0u << uint(kNogroup);
    }
    void ownerGroupAndPermissionsStay()
    {
        QFETCH(uint, owner);
        QFETCH(uint, group);
        const QString path = m_mountPoint.filePath(QStringLiteral("theirs.txt"));
        writeBytes(path, "old\r\n");
        const QByteArray p = QFile::encodeName(path);
        QVERIFY(::chown(p.constData(), owner, group) == 0);
        QVERIFY(::chmod(p.constData(), 0640) == 0);
        const ino_t inode = statOf(path).st_ino;

        const std::optional<QString> failure = WriteWholeFile(path, "new\r\n");

        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(FrameFixture::readFile(path), QByteArray("new\r\n"));
        const struct stat st = statOf(path);
        QCOMPARE(uint(st.st_uid), owner);
        QCOMPARE(uint(st.st_gid), group);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        if (owner != 0)
            QCOMPARE(st.st_ino, inode);
        QCOMPARE(entries(m_mountPoint.path()), QStringList{QStringLiteral("theirs.txt")});
    }

    // nobody writes files in a folder of root's that nobody may not write: a writable file is
    // written in place; what nobody may not write is refused and says why.
    void readOnlyFolderAsUnprivilegedUser_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("writes");
        QTest::newRow("own writable document") << "document" << true;
        QTest::newRow("own writable pset.txt") << "layout" << true;
        QTest::newRow("root's file writable by all") << "shared" << true;
        QTest::newRow("own read-only file") << "read-only" << false;
        QTest::newRow("new file") << "new" << false;
        QTest::newRow("write stopped midway") << "midway" << false;
    }
    void readOnlyFolderAsUnprivilegedUser()
    {
        QFETCH(QString, kind);
        QFETCH(bool, writes);
        const QString folder = m_mountPoint.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        const QString name = kind == QLatin1String("layout") ? QStringLiteral("pset.txt") : QStringLiteral("memo.txt");
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray p = QFile::encodeName(path);
        const QByteArray old("old\r\n");
        if (kind != QLatin1String("new")) {
            writeBytes(path, old);
            if (kind == QLatin1String("shared")) {
                QVERIFY(::chmod(p.constData(), 0666) == 0);
            } else {
                QVERIFY(::chown(p.constData(), kNobody, kNogroup) == 0);
                QVERIFY(::chmod(p.constData(), kind == QLatin1String("read-only") ? 0444 : 0644) == 0);
            }
        }
        const struct stat before = statOf(path);
        QStringList args;
        if (kind == QLatin1String("midway"))
            args << QStringLiteral("--fsize") << QStringLiteral("1000");
        const QByteArray text = kind == QLatin1String("midway") ? QByteArray(5000, 'n') : QByteArray("new\r\n");
        if (kind == QLatin1String("layout"))
            args << QStringLiteral("--layout") << path;
        else
            args << QStringLiteral("--write") << path << QString::fromLatin1(text);

        const auto [code, output] = runAsNobody(args);

        QCOMPARE(entries(folder), kind == QLatin1String("new") ? QStringList() : QStringList{name});
        if (writes) {
            QVERIFY2(code == 0, qPrintable(output));
            QCOMPARE(FrameFixture::readFile(path), kind == QLatin1String("layout") ? FormatLayout(Layout::Design()) : text);
            const struct stat after = statOf(path);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_mode, before.st_mode);
            return;
        }
        QVERIFY2(code == 1, qPrintable(output));
        QVERIFY2(output.startsWith(path + QStringLiteral(" に保存できません。")), qPrintable(output));
        if (kind == QLatin1String("midway")) {
            QVERIFY2(output.contains(QStringLiteral("ﾌｧｲﾙの大きさの制限を超えました。")), qPrintable(output));
            QCOMPARE(FrameFixture::readFile(path), old);
            const qsizetype at = output.indexOf(QStringLiteral("元の内容の控えは "));
            QVERIFY2(at >= 0, qPrintable(output));
            const QString copy = output.mid(at + 9).section(QLatin1Char(' '), 0, 0);
            QVERIFY2(copy.startsWith(QDir::tempPath()), qPrintable(copy));
            QCOMPARE(FrameFixture::readFile(copy), old);
            QCOMPARE(statOf(copy).st_uid, kNobody);
            QFile::remove(copy);
        } else {
            QVERIFY2(output.contains(QStringLiteral("ｱｸｾｽが許可されていません。")), qPrintable(output));
            if (kind != QLatin1String("new"))
                QCOMPARE(FrameFixture::readFile(path), old);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--writer") == 0) {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runWriter(args);
    }
    QApplication app(argc, argv);
    tst_fileaccess_root test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileaccess_root.moc"
