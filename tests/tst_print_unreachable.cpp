// Printing while the print server cannot be reached: a listener on this machine's loopback,
// given as CUPS_SERVER, accepts and stays silent; or the server is named and the name server
// never answers (the process gets a resolv.conf of its own pointing at a silent loopback port).
// Ctrl+P and the preset answer must come back in seconds with a message that says the printer
// could not be reached (it used to hold the whole editor for minutes).

#include "support/FrameFixture.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <thread>
#include <vector>

namespace {

int g_port = 0;

// Accepts every connection and never sends a byte back, until the process ends.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client < 0)
                    return;
                m_clients.push_back(client); // held open, never answered
            }
        });
    }
    ~SilentServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
        for (const int client : m_clients)
            ::close(client);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<int> m_clients;
};

// A name server on a loopback address of its own that takes every question and answers none.
// Only root can make it: the resolver's settings are the system's, so the process moves into a
// mount namespace of its own and gets a resolv.conf that names this server. Empty when that
// cannot be done here.
QString g_silentNameServerSkip;
constexpr char kSilentNameServer[] = "127.0.0.77";

int silentNameServer()
{
    if (::geteuid() != 0) {
        g_silentNameServerSkip = QStringLiteral("needs root for a resolv.conf of its own");
        return -1;
    }
    // Before any thread starts: a process with threads cannot leave its mount namespace.
    char conf[] = "/tmp/korvi-resolv-XXXXXX";
    const int confFd = ::mkstemp(conf);
    const QByteArray settings = QByteArray("nameserver ") + kSilentNameServer + "\noptions timeout:30 attempts:1\n";
    const bool written = confFd >= 0 && ::write(confFd, settings.constData(), settings.size()) == settings.size();
    if (confFd >= 0)
        ::close(confFd);
    const bool moved = written && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(conf);
    if (!moved) {
        g_silentNameServerSkip = QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    ::inet_pton(AF_INET, kSilentNameServer, &address.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        g_silentNameServerSkip = QStringLiteral("cannot listen on %1:53").arg(QLatin1String(kSilentNameServer));
        return -1;
    }
    return fd; // bound and never read: questions wait in its queue, unanswered
}

} // namespace

class tst_print_unreachable : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        UseSettingsFolder(m_settingsDir.path());
        QVERIFY2(g_port > 0, "no loopback listener");
    }

    void unreachableServerIsReportedAndEditingGoesOn_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("skip");
        const QByteArray silent = QByteArray("127.0.0.1:") + QByteArray::number(g_port);
        QTest::newRow("connection never answered") << silent << QString::fromLatin1(silent) << QString();
        QTest::newRow("name never answered") << QByteArray("printserver.korvi.invalid:631")
                                             << QStringLiteral("printserver.korvi.invalid:631") << g_silentNameServerSkip;
    }

    void unreachableServerIsReportedAndEditingGoesOn()
    {
        QFETCH(QByteArray, server);
        QFETCH(QString, named);
        QFETCH(QString, skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        qputenv("CUPS_SERVER", server);
        cupsSetServer(nullptr); // read CUPS_SERVER again
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frmNotePad *document = frame.ActiveDocument();
        const QString text = QStringLiteral("印刷の試験〜です。\r\n");
        document->Text1->setText(text);
        document->Text1->setFocus();
        // Enter on the question's preset answer.
        fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));

        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(document->Text1, Qt::Key_P, Qt::ControlModifier);
        const qint64 held = clock.elapsed();

        QCOMPARE(fixture.desktop->inputs.size(), 1);
        QCOMPARE(fixture.desktop->messages.size(), 1);
        const QString message = fixture.desktop->messages[0].text;
        QVERIFY2(message.startsWith(QStringLiteral("印刷できません。\r\n")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("プリンタに接続できません")), qPrintable(message));
        QVERIFY2(message.contains(named), qPrintable(message));
        QCOMPARE(fixture.desktop->messages[0].style, 48);
        // Not a speed target: the freeze this guards against lasted minutes.
        QVERIFY2(held < 15000, qPrintable(QStringLiteral("the editor was held %1 ms").arg(held)));
        QVERIFY(!fixture.desktop->BusyPointer());
        QVERIFY(!frame.ProgramEnded());
        QCOMPARE(document->Text1->Text(), text);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        QVERIFY(document->Text1->Text().contains(QLatin1Char('x')));
    }
};

int main(int argc, char **argv)
{
    const int nameServer = silentNameServer();
    SilentServer server;
    g_port = server.port();
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    tst_print_unreachable test;
    const int result = QTest::qExec(&test, argc, argv);
    if (nameServer >= 0)
        ::close(nameServer);
    return result;
}

#include "tst_print_unreachable.moc"
