// The editor's own folders and files (settings, recovery copies, the per-user data folder) are
// the user's alone under any umask, and nothing is written where another user could have put
// something of theirs: a link, a folder or a file of someone else, a folder left open.
// Owners are changed with chown and the other user is run through runuser, so the cases that
// need them are skipped without root.

#include "support/FrameFixture.h"

#include "instance/LocalChannel.h"
#include "fileaccess/PrivateFiles.h"
#include "options/PrivateSettings.h"
#include "recovery/RecoveryStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

uid_t ownerOf(const QString &path)
{
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st.st_uid;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a shell command as nobody; its exit code.
int asNobody(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                              QStringLiteral("sh"), QStringLiteral("-c"), command});
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

class tst_privatefiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
    }

    // The folder the editor makes for itself, with the folders it has to make on the way.
    void foldersUnderAnyUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 0") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 0777") << 0777;
    }
    void foldersUnderAnyUmask()
    {
        QFETCH(int, mask);
        QTemporaryDir root;
        const Umask umask(static_cast<mode_t>(mask));
        const QString user = root.filePath(QStringLiteral("home/.local/share"));
        const QString folder = user + QStringLiteral("/Veltrin/recovery");
        const std::optional<QString> problem = MakePrivateFolder(folder, user);
        QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
        for (const QString &made : {root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("home/.local")), user,
                                    user + QStringLiteral("/Veltrin"), folder})
            QCOMPARE(modeOf(made), mode_t(0700));

        const QString file = folder + QStringLiteral("/settings.conf");
        QVERIFY(!MakePrivateFile(file));
        QCOMPARE(modeOf(file), mode_t(0600));
        const QString copy = folder + QStringLiteral("/document-1.recovery");
        QVERIFY(!WritePrivateFile(copy, "unsaved"));
        QCOMPARE(modeOf(copy), mode_t(0600));
        QCOMPARE(readBytes(copy), QByteArray("unsaved"));
        // Written again over its own earlier copy: still private, and nothing else left beside it.
        QVERIFY(!WritePrivateFile(copy, "unsaved, more"));
        QCOMPARE(readBytes(copy), QByteArray("unsaved, more"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("document-1.recovery"),
                                                                                  QStringLiteral("settings.conf")}));
    }

    // What may stand where one of the editor's folders goes: only the user's own real folder is
    // used (closed when it was open); anything else is named and left as it is.
    void folderInTheWay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("said");
        QTest::newRow("own folder left open") << "open" << true << "";
        QTest::newRow("link to an own folder") << "link" << false << "ﾘﾝｸです";
        QTest::newRow("dangling link") << "dangling" << false << "ﾘﾝｸです";
        QTest::newRow("a file") << "file" << false << "ﾌｫﾙﾀﾞではありません";
        QTest::newRow("another user's folder") << "other" << false << "ほかのﾕｰｻﾞｰのものです";
        QTest::newRow("another user's open folder") << "other open" << false << "ほかのﾕｰｻﾞｰのものです";
    }
    void folderInTheWay()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QFETCH(QString, said);
        if (kind.startsWith(QLatin1String("other")) && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QTemporaryDir root;
        const Umask umask(0);
        const QString user = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(user));
        const QString ours = user + QStringLiteral("/Veltrin");
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        if (kind == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(ours));
            QVERIFY(::chmod(native(ours).constData(), 0777) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, ours));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(root.filePath(QStringLiteral("nothing")), ours));
        } else if (kind == QLatin1String("file")) {
            writeBytes(ours, "x");
        } else {
            QVERIFY(QDir().mkpath(ours));
            QVERIFY(::chown(native(ours).constData(), kNobody, kNogroup) == 0);
            QVERIFY(::chmod(native(ours).constData(), kind.endsWith(QLatin1String("open")) ? 0777 : 0700) == 0);
        }
        const mode_t before = modeOf(ours);
        const std::optional<QString> problem = MakePrivateFolder(ours + QStringLiteral("/recovery"), user);
        if (accepted) {
            QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
            QCOMPARE(modeOf(ours), mode_t(0700));
            QCOMPARE(modeOf(ours + QStringLiteral("/recovery")), mode_t(0700));
            return;
        }
        QVERIFY(problem);
        QVERIFY2(problem->contains(QDir::toNativeSeparators(ours)) && problem->contains(said), qPrintable(*problem));
        // Nothing was made inside, through it, or changed on it.
        QCOMPARE(modeOf(ours), before);
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("nothing"))));
    }

    // A private file is written only as a file of the user's own, in a folder closed to others.
    void privateFileInTheWay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("said");
        QTest::newRow("own file left open") << "open" << true << "";
        QTest::newRow("link to a file") << "link" << false << "ﾘﾝｸです";
        QTest::newRow("another user's file open to all") << "other" << false << "ほかのﾕｰｻﾞｰのものです";
        QTest::newRow("a folder") << "folder" << false << "通常のﾌｧｲﾙではありません";
        QTest::newRow("folder open to others") << "open folder" << false << "ほかのﾕｰｻﾞｰにも開かれています";
    }
    void privateFileInTheWay()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QFETCH(QString, said);
        if (kind == QLatin1String("other") && ::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        QTemporaryDir root;
        const Umask umask(0);
        const QString folder = root.filePath(QStringLiteral("session"));
        QVERIFY(!MakePrivateFolder(folder));
        const QString copy = folder + QStringLiteral("/document-1.recovery");
        const QString target = root.filePath(QStringLiteral("target"));
        writeBytes(target, "target");
        if (kind == QLatin1String("open")) {
            writeBytes(copy, "old");
            QVERIFY(::chmod(native(copy).constData(), 0666) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, copy));
        } else if (kind == QLatin1String("other")) {
            writeBytes(copy, "planted");
            QVERIFY(::chown(native(copy).constData(), kNobody, kNogroup) == 0);
            QVERIFY(::chmod(native(copy).constData(), 0666) == 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(copy));
        } else {
            QVERIFY(::chmod(native(folder).constData(), 0777) == 0);
        }
        const std::optional<QString> problem = WritePrivateFile(copy, "secret text");
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (accepted) {
            QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
            QCOMPARE(readBytes(copy), QByteArray("secret text"));
            QCOMPARE(modeOf(copy), mode_t(0600));
            QCOMPARE(left, QStringList{QStringLiteral("document-1.recovery")});
            return;
        }
        QVERIFY(problem);
        QVERIFY2(problem->contains(said), qPrintable(*problem));
        QCOMPARE(readBytes(target), QByteArray("target"));
        if (kind == QLatin1String("other")) {
            QCOMPARE(readBytes(copy), QByteArray("planted"));
            QCOMPARE(ownerOf(copy), kNobody);
        }
        // No temporary file is left behind either.
        QCOMPARE(left.size(), kind == QLatin1String("open folder") ? 0 : 1);
    }

    // The local socket's folder and the socket itself, made under umask 0: the user's alone.
    void socketUnderUmaskZero()
    {
        QTemporaryDir runtime;
        QVERIFY(::chmod(native(runtime.path()).constData(), 0700) == 0);
        const Umask umask(0);
        const std::optional<QString> folder = PrivateSocketFolder(native(runtime.path()), QStringLiteral("veltrin-korvi"));
        QVERIFY(folder);
        QCOMPARE(modeOf(*folder), mode_t(0700));
        LocalChannelServer server([](const QByteArray &) { return QByteArray("ok"); });
        const QString socket = *folder + QStringLiteral("/x11-:5.socket");
        const std::optional<QString> failure = server.Listen(socket);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(modeOf(socket), mode_t(0600));
    }

    // The settings file and its folder, made by the editor under umask 0, are the user's alone;
    // a settings folder that is a link is named, and the settings of the run go elsewhere.
    void settings()
    {
        QTemporaryDir config;
        const Umask umask(0);
        UseSettingsFolder(config.path());
        {
            QTemporaryDir instead;
            const std::optional<QString> problem = MakeSettingsPrivate(instead);
            QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
            QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"))
                .setValue(QStringLiteral("a"), 1);
        }
        const QString folder = config.filePath(QStringLiteral("Veltrin"));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + QStringLiteral("/Veltrin.conf")), mode_t(0600));
        QVERIFY(readBytes(folder + QStringLiteral("/Veltrin.conf")).contains("a=1"));

        // Left open by an earlier version under umask 0: closed again at the next start.
        QVERIFY(::chmod(native(folder).constData(), 0777) == 0);
        QVERIFY(::chmod(native(folder + QStringLiteral("/Veltrin.conf")).constData(), 0666) == 0);
        {
            QTemporaryDir instead;
            QVERIFY(!MakeSettingsPrivate(instead));
        }
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + QStringLiteral("/Veltrin.conf")), mode_t(0600));
        QVERIFY(readBytes(folder + QStringLiteral("/Veltrin.conf")).contains("a=1"));

        // Someone put a link in place of the folder.
        QVERIFY(QDir(folder).removeRecursively());
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), folder));
        {
            QTemporaryDir instead;
            const std::optional<QString> problem = MakeSettingsPrivate(instead);
            QVERIFY(problem);
            QVERIFY2(problem->contains(QDir::toNativeSeparators(folder)), qPrintable(*problem));
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veltrin"), QStringLiteral("Veltrin"));
            settings.setValue(QStringLiteral("recent"), QStringLiteral("private name"));
            settings.sync();
            QVERIFY(settings.fileName().startsWith(instead.path()));
        }
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        UseSettingsFolder(m_settingsDir.path());
    }

    // Under umask 0 an earlier version left the data folder open; another user moves the
    // recovery folder away and plants one of theirs, with a copy open to all. The unsaved text
    // never reaches what they planted: one failure names the place, nothing is written, and
    // once the folder is the user's own again the copy is written there, private.
    void anotherUserPlantsRecoveryFolder()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            QSKIP("runuser is not installed (package util-linux)");
        QTemporaryDir root;
        QVERIFY(::chmod(native(root.path()).constData(), 0755) == 0);
        const QString data = root.filePath(QStringLiteral("data"));
        const QString veltrin = data + QStringLiteral("/Veltrin");
        const QString folder = veltrin + QStringLiteral("/recovery");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(native(data).constData(), 0755) == 0);
        QVERIFY(::chmod(native(veltrin).constData(), 0777) == 0);
        QVERIFY(::chmod(native(folder).constData(), 0700) == 0);
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", native(data));
        QCOMPARE(RecoveryStore::DefaultFolder(), folder);

        QCOMPARE(asNobody(QStringLiteral("cd '%1' && mv recovery moved && mkdir -m 777 recovery && "
                                         "for i in 1 2 3; do touch recovery/document-$i.recovery; done && "
                                         "mkdir -m 777 recovery/1-abcdef01 && touch recovery/1-abcdef01/document-1.recovery && "
                                         "chmod 666 recovery/*.recovery recovery/1-abcdef01/*")
                              .arg(veltrin)),
                 0);
        QCOMPARE(ownerOf(folder), kNobody);

        const QString secret = QStringLiteral("誰にも見せない下書き");
        RecoveryCopy copy;
        copy.text = secret;
        copy.title = QStringLiteral("下書き.txt");
        copy.time = QDateTime::currentDateTime();
        {
            RecoveryStore store(RecoveryStore::DefaultFolder());
            QSignalSpy failed(&store, &RecoveryStore::WriteFailed);
            // What they planted is not offered back as the user's own text either.
            QVERIFY(store.ClaimLeftCopies().isEmpty());
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.at(0).at(0).toString().contains(QDir::toNativeSeparators(folder)), qPrintable(failed.at(0).at(0).toString()));
            failed.clear();
            QVERIFY(!store.Write(1, copy));
            store.WaitForWrites();
            QCOMPARE(failed.size(), 1);
            const QString said = failed.at(0).at(0).toString();
            QVERIFY2(said.contains(QDir::toNativeSeparators(folder)) && said.contains(QStringLiteral("ほかのﾕｰｻﾞｰのものです")),
                     qPrintable(said));
            // Nothing of ours in anything the other user owns.
            QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString found = it.next();
                const QByteArray bytes = readBytes(found);
                QVERIFY2(!bytes.contains(secret.toUtf8()) && !bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)),
                         qPrintable(found));
                if (ownerOf(found) == kNobody)
                    QVERIFY2(bytes.isEmpty(), qPrintable(found));
            }
            // The open folder above was ours and is closed now; the planted folder is untouched.
            QCOMPARE(modeOf(veltrin), mode_t(0700));
            QCOMPARE(modeOf(folder), mode_t(0777));

            // Put right: the next copy goes through.
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(store.Write(1, copy));
            store.WaitForWrites();
            QCOMPARE(failed.size(), 1);
            QCOMPARE(modeOf(folder), mode_t(0700));
            QCOMPARE(modeOf(store.SessionFolder()), mode_t(0700));
            QCOMPARE(modeOf(store.CopyPath(1)), mode_t(0600));
            QCOMPARE(ownerOf(store.CopyPath(1)), ::geteuid());
            store.EndNormally();
        }
        qputenv("XDG_DATA_HOME", savedData);
    }
};

QTEST_MAIN(tst_privatefiles)
#include "tst_privatefiles.moc"
