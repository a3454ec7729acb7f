#include "instance/LocalChannel.h"
#include "instance/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A later start, asking from a thread of its own while the test's event loop serves the editor's side.
class Asker {
public:
    Asker(QString path, QStringList files)
        : m_thread([this, path = std::move(path), files = std::move(files)] {
            m_result = SingleInstance::HandOver(path, files);
            m_done = true;
        })
    {
    }
    ~Asker() { m_thread.join(); }
    bool done() const { return m_done; }
    bool result() const { return m_result; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_result{false};
    std::thread m_thread;
};

bool handOverServed(const QString &path, const QStringList &files)
{
    Asker asker(path, files);
    // Within the asker's second it has its answer, or it has given up.
    while (!asker.done())
        QTest::qWait(10);
    return asker.result();
}

// A socket file as an editor killed while listening leaves it: bound, nobody behind it.
void leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    ::listen(fd, 1);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

class tst_instance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString socketPath() const { return QDir(runtime()).filePath(QStringLiteral("test.socket")); }

private slots:
    void init()
    {
        QDir(runtime()).removeRecursively();
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(::chmod(QFile::encodeName(runtime()).constData(), 0700) == 0);
    }

    void displayKey_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QString>("key");
        QTest::newRow("X11") << QByteArray() << QByteArray(":0") << QByteArray() << QStringLiteral("x11-:0");
        QTest::newRow("screen number is the same display") << QByteArray("xcb") << QByteArray(":0.0") << QByteArray()
                                                           << QStringLiteral("x11-:0");
        QTest::newRow("remote X11") << QByteArray() << QByteArray("localhost:10.0") << QByteArray()
                                    << QStringLiteral("x11-localhost:10");
        QTest::newRow("XWayland chosen") << QByteArray("xcb") << QByteArray(":1") << QByteArray("wayland-0")
                                         << QStringLiteral("x11-:1");
        QTest::newRow("Wayland") << QByteArray("wayland") << QByteArray() << QByteArray("wayland-1")
                                 << QStringLiteral("wayland-wayland-1");
        QTest::newRow("no path in a name") << QByteArray() << QByteArray("/tmp/x:0") << QByteArray()
                                           << QStringLiteral("x11-_tmp_x:0");
        QTest::newRow("offscreen is nobody's display") << QByteArray("offscreen") << QByteArray(":0") << QByteArray()
                                                       << QString();
        QTest::newRow("no display") << QByteArray() << QByteArray() << QByteArray() << QString();
    }
    void displayKey()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QString, key);
        QCOMPARE(SingleInstance::DisplayKey(platform, display, wayland), key);
    }

    // The socket lives in a folder only this user can enter, inside the private runtime folder.
    void socketFolderIsPrivate()
    {
        const auto path = SingleInstance::SocketPath(QFile::encodeName(runtime()), QStringLiteral("x11-:5"));
        QVERIFY(path);
        QCOMPARE(*path, QDir(runtime()).filePath(QStringLiteral("veltrin-korvi/x11-:5.socket")));
        QCOMPARE(modeOf(QFileInfo(*path).absolutePath()), mode_t(0700));
        QVERIFY(!SingleInstance::SocketPath(QFile::encodeName(runtime()), QString()));

        // A folder of that name that others may enter is not used.
        QVERIFY(::chmod(QFile::encodeName(QFileInfo(*path).absolutePath()).constData(), 0755) == 0);
        QVERIFY(!SingleInstance::SocketPath(QFile::encodeName(runtime()), QStringLiteral("x11-:5")));
        // Nor a link in its place.
        QVERIFY(QDir(QFileInfo(*path).absolutePath()).removeRecursively());
        QVERIFY(QFile::link(m_dir.path(), QFileInfo(*path).absolutePath()));
        QVERIFY(!SingleInstance::SocketPath(QFile::encodeName(runtime()), QStringLiteral("x11-:5")));
        QFile::remove(QFileInfo(*path).absolutePath());

        // A runtime folder open to others is passed over for a private one elsewhere.
        QVERIFY(::chmod(QFile::encodeName(runtime()).constData(), 0755) == 0);
        const auto elsewhere = SingleInstance::SocketPath(QFile::encodeName(runtime()), QStringLiteral("x11-:5"));
        if (elsewhere) {
            QVERIFY(!elsewhere->startsWith(runtime()));
            QCOMPARE(modeOf(QFileInfo(*elsewhere).absolutePath()), mode_t(0700));
        }
    }

    // A later start's files reach the running editor in order, as absolute names, and the
    // later start learns that they were taken.
    void filesHandedOver()
    {
        InstanceServer server;
        QCOMPARE(server.Listen(socketPath()), std::nullopt);
        QSignalSpy requested(&server, &InstanceServer::FilesRequested);
        const QStringList files{QStringLiteral("/home/u/メモ.txt"), QStringLiteral("/tmp/a b/-reverse"),
                                QStringLiteral("/tmp/line\nbreak.txt")};
        QVERIFY(handOverServed(socketPath(), files));
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].toStringList(), files);

        // No files: the running editor only comes to the front.
        QVERIFY(handOverServed(socketPath(), QStringList()));
        QTRY_COMPARE(requested.size(), 2);
        QCOMPARE(requested[1][0].toStringList(), QStringList());
    }

    // While the editor's window is busy for longer than a later start waits (a long Replace All,
    // a print waiting), the later start is still answered and hands its files over; the editor
    // opens them once, when the window is free again.
    void filesHandedOverWhileTheWindowIsBusy()
    {
        InstanceServer server;
        QCOMPARE(server.Listen(socketPath()), std::nullopt);
        QSignalSpy requested(&server, &InstanceServer::FilesRequested);
        const QStringList files{QStringLiteral("/home/u/メモ.txt")};
        {
            Asker asker(socketPath(), files);
            // The window's thread takes no events for twice the time the start waits.
            QTest::qSleep(2000);
            QVERIFY(asker.done());
            QVERIFY(asker.result());
        }
        QCOMPARE(requested.size(), 0);
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].toStringList(), files);
        QTest::qWait(300);
        QCOMPARE(requested.size(), 1);
    }

    // With nobody listening, the start goes on alone: no socket, or one left by a killed editor.
    void noEditorRunning()
    {
        QVERIFY(!SingleInstance::HandOver(socketPath(), {QStringLiteral("/a.txt")}));
        leaveStaleSocket(socketPath());
        QVERIFY(!SingleInstance::HandOver(socketPath(), {QStringLiteral("/a.txt")}));
        // And the new editor takes the place of the killed one.
        InstanceServer server;
        QCOMPARE(server.Listen(socketPath()), std::nullopt);
        QSignalSpy requested(&server, &InstanceServer::FilesRequested);
        QVERIFY(handOverServed(socketPath(), {QStringLiteral("/a.txt")}));
        QTRY_COMPARE(requested.size(), 1);
    }

    // An editor that takes connections but never answers does not hold a start up for long.
    void silentEditor()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(fd, 4) == 0);
        QVERIFY(!SingleInstance::HandOver(socketPath(), {QStringLiteral("/a.txt")}, 300));
        ::close(fd);
    }

    // A running editor's socket is not taken over by a second one, and the first goes on answering.
    void liveSocketKept()
    {
        InstanceServer first;
        QCOMPARE(first.Listen(socketPath()), std::nullopt);
        InstanceServer second;
        QVERIFY(second.Listen(socketPath()));
        QVERIFY(!second.Listening());
        QSignalSpy requested(&first, &InstanceServer::FilesRequested);
        QVERIFY(handOverServed(socketPath(), {QStringLiteral("/b.txt")}));
        QTRY_COMPARE(requested.size(), 1);
    }

    // Anything but a well-formed request is answered "no" and opens nothing.
    void badRequestsRefused_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("another program") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("relative name") << SingleInstance::EncodeRequest({QStringLiteral("a.txt")});
        QTest::newRow("cut short") << SingleInstance::EncodeRequest({QStringLiteral("/a.txt")}).chopped(1);
    }
    void badRequestsRefused()
    {
        QFETCH(QByteArray, message);
        InstanceServer server;
        QCOMPARE(server.Listen(socketPath()), std::nullopt);
        QSignalSpy requested(&server, &InstanceServer::FilesRequested);
        std::optional<QByteArray> reply;
        std::atomic<bool> done{false};
        std::thread asker([&] {
            reply = AskLocalChannel(socketPath(), message, 2000);
            done = true;
        });
        while (!done)
            QTest::qWait(10);
        asker.join();
        QVERIFY(reply.has_value());
        QVERIFY(*reply != SingleInstance::AcceptedReply());
        QTest::qWait(50);
        QCOMPARE(requested.size(), 0);
    }

    // The socket goes with the editor; a stopped editor takes no more files.
    void socketRemovedAtEnd()
    {
        {
            InstanceServer server;
            QCOMPARE(server.Listen(socketPath()), std::nullopt);
            QVERIFY(QFileInfo::exists(socketPath()));
            server.Stop();
            QVERIFY(!QFileInfo::exists(socketPath()));
            QVERIFY(server.Listen(socketPath()) == std::nullopt);
        }
        QVERIFY(!QFileInfo::exists(socketPath()));
    }

    // Another user reaching the socket (here in a folder open to all) is turned away.
    void otherUserRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to ask as another user");
        QTemporaryDir open;
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        const QString path = QDir(open.path()).filePath(QStringLiteral("open.socket"));
        InstanceServer server;
        QCOMPARE(server.Listen(path), std::nullopt);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        QSignalSpy requested(&server, &InstanceServer::FilesRequested);
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ask-as-nobody"), path});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 10000);
        QCOMPARE(other.exitCode(), 1); // no answer
        QCOMPARE(requested.size(), 0);
        // The same request from this user is taken.
        QVERIFY(handOverServed(path, {QStringLiteral("/c.txt")}));
        QTRY_COMPARE(requested.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    // The other user's side of otherUserRefused.
    if (argc == 3 && std::strcmp(argv[1], "--ask-as-nobody") == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return 2;
        return SingleInstance::HandOver(QString::fromLocal8Bit(argv[2]), {QStringLiteral("/etc/shadow")}) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    tst_instance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance.moc"
