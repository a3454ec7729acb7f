// Printing while the print server cannot be reached: a listener on this machine's loopback,
// given as CUPS_SERVER, accepts and stays silent; or the server is named and the name server
// never answers (the process gets a resolv.conf of its own pointing at a silent loopback port).
// Ctrl+P and the preset answer must come back in seconds with a message that says the printer
// could not be reached (it used to hold the whole editor for minutes).

#include "support/FrameFixture.h"

#include "printing/PrintServer.h"
#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/VerticalLink.h"
#include "frame/frmVeltrin.h"
#include "options/ViewOptions.h"
#include "vertical/frmVertical.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <memory>

#include <thread>
#include <vector>

namespace {

int g_port = 0;

// How a print server on the loopback behaves once a client connects.
enum class Behaviour {
    Silent,          // accepts and never sends a byte
    OneByte,         // sends one byte at once, then nothing
    Trickle,         // answers each request, one byte a second
    HangUp,          // reads the first request and closes the connection
    AnswersOnce,     // answers the first request of all whole, then reads and holds every other
};

// A whole answer to any request: HTTP 200 with an IPP "successful" and nothing else.
QByteArray wholeAnswer()
{
    const QByteArray ipp = QByteArray::fromHex("0200" "0000" "00000001" "03");
    return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: ") + QByteArray::number(ipp.size())
        + "\r\n\r\n" + ipp;
}

// One thread serves every connection with poll, until the server is destroyed.
class ScriptedServer {
public:
    explicit ScriptedServer(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        if (m_thread.joinable()) {
            const char stop = 's';
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &stop, 1);
            m_thread.join();
        }
        for (const Client &client : m_clients)
            ::close(client.fd);
        ::close(m_fd);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    int port() const { return m_port; }
    QByteArray address() const { return QByteArray("127.0.0.1:") + QByteArray::number(m_port); }

private:
    struct Client {
        int fd = -1;
        QByteArray got;
        QByteArray toSend;   // what is still to go, one byte a second when trickling
        bool answered = false;
        bool closed = false;
    };

    static bool wholeRequest(const QByteArray &got)
    {
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = got.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        return got.size() - end - 4 >= length;
    }

    void serve()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_fd, POLLIN, 0}};
            for (const Client &client : m_clients)
                fds.push_back({client.fd, short(client.closed ? 0 : POLLIN), 0});
            ::poll(fds.data(), fds.size(), 1000);
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN) {
                Client client;
                client.fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client.fd >= 0) {
                    if (m_behaviour == Behaviour::OneByte)
                        [[maybe_unused]] const ssize_t n = ::send(client.fd, "H", 1, MSG_NOSIGNAL);
                    m_clients.push_back(client);
                }
            }
            for (size_t i = 0; i < m_clients.size(); ++i) {
                Client &client = m_clients[i];
                if (client.closed)
                    continue;
                // A client accepted just now was not polled yet.
                if (i + 2 < fds.size() && (fds[i + 2].revents & POLLIN)) {
                    char buffer[4096];
                    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0)
                        client.got.append(buffer, n);
                }
                if (!client.answered && wholeRequest(client.got)) {
                    client.answered = true;
                    if (m_behaviour == Behaviour::HangUp) {
                        ::shutdown(client.fd, SHUT_RDWR);
                        client.closed = true;
                    } else if (m_behaviour == Behaviour::Trickle) {
                        client.toSend = wholeAnswer();
                    } else if (m_behaviour == Behaviour::AnswersOnce && !m_answeredOnce) {
                        m_answeredOnce = true;
                        const QByteArray answer = wholeAnswer();
                        [[maybe_unused]] const ssize_t n = ::send(client.fd, answer.constData(), answer.size(), MSG_NOSIGNAL);
                    }
                }
            }
            // A byte a second for every trickling answer.
            const auto now = std::chrono::steady_clock::now();
            if (now - m_lastTrickle >= std::chrono::seconds(1)) {
                m_lastTrickle = now;
                for (Client &client : m_clients) {
                    if (!client.closed && !client.toSend.isEmpty()) {
                        [[maybe_unused]] const ssize_t n = ::send(client.fd, client.toSend.constData(), 1, MSG_NOSIGNAL);
                        client.toSend.remove(0, 1);
                    }
                }
            }
        }
    }

    Behaviour m_behaviour;
    int m_fd = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    bool m_answeredOnce = false;
    std::chrono::steady_clock::time_point m_lastTrickle;
    std::thread m_thread;
    std::vector<Client> m_clients;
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
    std::vector<std::unique_ptr<ScriptedServer>> m_servers;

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
        QTest::addColumn<QString>("said"); // the reason the message gives
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("entry"); // how the user prints
        const QByteArray silent = QByteArray("127.0.0.1:") + QByteArray::number(g_port);
        const QString noAnswer = QStringLiteral("から応答がないため");
        QTest::newRow("connection never answered") << silent << QString::fromLatin1(silent) << noAnswer << QString() << QString();
        QTest::newRow("name never answered") << QByteArray("printserver.korvi.invalid:631")
                                             << QStringLiteral("printserver.korvi.invalid:631") << noAnswer << g_silentNameServerSkip
                                             << QString();
        // The print dialog and the preview, chosen instead of the question, are not shown.
        for (const char *entry : {"dialog", "preview"})
            QTest::addRow("connection never answered, %s", entry) << silent << QString::fromLatin1(silent) << noAnswer << QString()
                                                                 << QString::fromLatin1(entry);
        // The vertical window's 印刷 and 印刷ﾌﾟﾚﾋﾞｭｰ alike.
        for (const char *entry : {"vertical print", "vertical preview"})
            QTest::addRow("connection never answered, %s", entry) << silent << QString::fromLatin1(silent) << noAnswer << QString()
                                                                 << QString::fromLatin1(entry);
        const struct {
            const char *row;
            Behaviour behaviour;
            QString said;
        } scripted[] = {
            {"one byte, then silence", Behaviour::OneByte, noAnswer},
            {"a byte a second", Behaviour::Trickle, noAnswer},
            {"hangs up after the first request", Behaviour::HangUp, QStringLiteral("接続を切った")},
            // The first check passes; the printer lookup that follows is what stalls.
            {"answers once, then holds every request", Behaviour::AnswersOnce, noAnswer},
        };
        for (const auto &row : scripted) {
            m_servers.push_back(std::make_unique<ScriptedServer>(row.behaviour));
            const QByteArray address = m_servers.back()->address();
            QTest::newRow(row.row) << address << QString::fromLatin1(address) << row.said << QString() << QString();
            if (row.behaviour == Behaviour::AnswersOnce) {
                for (const char *entry : {"dialog", "preview"})
                    QTest::addRow("%s, %s", row.row, entry) << address << QString::fromLatin1(address) << row.said << QString()
                                                           << QString::fromLatin1(entry);
            }
        }
    }

    void unreachableServerIsReportedAndEditingGoesOn()
    {
        QFETCH(QByteArray, server);
        QFETCH(QString, named);
        QFETCH(QString, said);
        QFETCH(QString, skip);
        QFETCH(QString, entry);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        qputenv("CUPS_SERVER", server);
        FrameFixture fixture;
        frmVeltrin &frame = fixture.start();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frmNotePad *document = frame.ActiveDocument();
        const QString text = QStringLiteral("印刷の試験〜です。\r\n");
        document->Text1->setText(text);
        document->Text1->setFocus();
        frame.Options().SetPrintDialog(entry == QLatin1String("dialog"));
        // Enter on the question's preset answer.
        if (entry.isEmpty())
            fixture.desktop->inputAnswers.enqueue(QStringLiteral("1"));

        frmVertical *vertical = nullptr;
        if (entry.startsWith(QLatin1String("vertical"))) {
            QTest::keyClick(document->Text1, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
            vertical = frame.findChild<VerticalLink *>()->Window();
            QVERIFY(vertical && vertical->isVisible());
        }

        QElapsedTimer clock;
        clock.start();
        if (entry == QLatin1String("preview"))
            document->mnuFilePreview->trigger();
        else if (vertical)
            QTest::mouseClick(entry.endsWith(QLatin1String("preview")) ? vertical->cmdPreview : vertical->cmdPrint,
                              Qt::LeftButton);
        else
            QTest::keyClick(document->Text1, Qt::Key_P, Qt::ControlModifier);
        const qint64 held = clock.elapsed();
        frame.Options().SetPrintDialog(false);

        QCOMPARE(fixture.desktop->inputs.size(), entry.isEmpty() ? 1 : 0);
        QVERIFY(fixture.desktop->dialogsShown.isEmpty());
        QVERIFY(fixture.desktop->unexpected.isEmpty());
        QCOMPARE(fixture.desktop->messages.size(), 1);
        const QString message = fixture.desktop->messages[0].text;
        QVERIFY2(message.startsWith(QStringLiteral("印刷できません。\r\n")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("プリンタに接続できません")), qPrintable(message));
        QVERIFY2(message.contains(named), qPrintable(message));
        QVERIFY2(message.contains(said), qPrintable(message));
        QCOMPARE(fixture.desktop->messages[0].style, 48);
        // Not a speed target: the freeze this guards against lasted minutes.
        QVERIFY2(held < 15000, qPrintable(QStringLiteral("the editor was held %1 ms").arg(held)));
        QVERIFY(!fixture.desktop->BusyPointer());
        QVERIFY(!frame.ProgramEnded());
        QCOMPARE(document->Text1->Text(), text);
        QTest::keyClicks(document->Text1, QStringLiteral("x"));
        QVERIFY(document->Text1->Text().contains(QLatin1Char('x')));
    }

    // A job sent to a server that takes the connection and never answers: the sender comes back
    // at its deadline, the late talk is counted, and past a handful no new one is started.
    void lateJobsAreLeftBehindAndCapped()
    {
        ScriptedServer silent(Behaviour::Silent);
        qputenv("CUPS_SERVER", silent.address());
        const QByteArray pdf("%PDF-1.4\n%%EOF\n");
        const int before = PrintTalksLeftBehind();
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> late = SendPdfJob(QStringLiteral("KorviNowhere"), QStringLiteral("Veltrin"), pdf, {}, 1000);
        QVERIFY(late);
        QVERIFY2(late->contains(QStringLiteral("から応答がないため、印刷を取りやめました")), qPrintable(*late));
        QVERIFY2(late->contains(QString::fromLatin1(silent.address())), qPrintable(*late));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(PrintTalksLeftBehind(), before + 1);
        while (PrintTalksLeftBehind() < 4)
            QVERIFY(SendPdfJob(QStringLiteral("KorviNowhere"), QStringLiteral("Veltrin"), pdf, {}, 200));
        const std::optional<QString> refused = SendPdfJob(QStringLiteral("KorviNowhere"), QStringLiteral("Veltrin"), pdf, {}, 200);
        QVERIFY(refused);
        QVERIFY2(refused->contains(QStringLiteral("前の印刷")), qPrintable(*refused));
        QCOMPARE(PrintTalksLeftBehind(), 4);
        qunsetenv("CUPS_SERVER");
    }
};

int main(int argc, char **argv)
{
    const int nameServer = silentNameServer();
    ScriptedServer server(Behaviour::Silent);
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
