// Printing while the print server takes connections but never answers: a listener on this
// machine's loopback, given to the process as CUPS_SERVER, accepts and stays silent. Ctrl+P
// and the preset answer must come back in seconds with a message that says the printer could
// not be reached (it used to hold the whole editor for minutes).

#include "support/FrameFixture.h"

#include "document/TextArea.h"
#include "document/frmNotePad.h"
#include "frame/frmVeltrin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

    void silentServerIsReportedAndEditingGoesOn()
    {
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
        QVERIFY2(message.contains(QStringLiteral("127.0.0.1:%1").arg(g_port)), qPrintable(message));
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
    // Before anything asks the print system: the server name is read once per process.
    SilentServer server;
    g_port = server.port();
    qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(g_port));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    tst_print_unreachable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print_unreachable.moc"
