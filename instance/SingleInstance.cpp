#include "instance/SingleInstance.h"

#include "instance/LocalChannel.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cctype>

namespace {

const QByteArray kRequestHeader = QByteArrayLiteral("veltrin-korvi open 1\n");

} // namespace

QString SingleInstance::DisplayKey(const QByteArray &qpaPlatform, const QByteArray &display, const QByteArray &waylandDisplay)
{
    const QByteArray platform = qpaPlatform.trimmed();
    QByteArray key;
    if (platform.startsWith("wayland")) {
        key = "wayland-" + (waylandDisplay.isEmpty() ? QByteArrayLiteral("wayland-0") : waylandDisplay);
    } else if ((platform.isEmpty() || platform.startsWith("xcb")) && !display.isEmpty()) {
        // ":0" and ":0.0" are one display; the screen number does not make another.
        QByteArray name = display;
        const qsizetype colon = name.lastIndexOf(':');
        const qsizetype dot = name.lastIndexOf('.');
        if (colon >= 0 && dot > colon)
            name.truncate(dot);
        key = "x11-" + name;
    } else {
        return QString();
    }
    for (char &c : key) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':' || c == '_'))
            c = '_';
    }
    return QString::fromLatin1(key);
}

std::optional<QString> SingleInstance::SocketPath(const QByteArray &runtimeFolder, const QString &displayKey)
{
    if (displayKey.isEmpty())
        return std::nullopt;
    const std::optional<QString> folder = PrivateSocketFolder(runtimeFolder, QStringLiteral("veltrin-korvi"));
    if (!folder)
        return std::nullopt;
    return QDir(*folder).filePath(displayKey + QStringLiteral(".socket"));
}

std::optional<QString> SingleInstance::SocketPathHere()
{
    return SocketPath(qgetenv("XDG_RUNTIME_DIR"),
                      DisplayKey(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")));
}

QByteArray SingleInstance::EncodeRequest(const QStringList &files)
{
    // File names as the file system has them, each ended by a NUL, which no name holds.
    QByteArray message = kRequestHeader;
    for (const QString &file : files)
        message += QFile::encodeName(file) + '\0';
    return message;
}

std::optional<QStringList> SingleInstance::DecodeRequest(const QByteArray &message)
{
    if (!message.startsWith(kRequestHeader))
        return std::nullopt;
    const QByteArray body = message.mid(kRequestHeader.size());
    if (!body.isEmpty() && !body.endsWith('\0'))
        return std::nullopt;
    QStringList files;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        const QByteArray name = body.mid(start, end - start);
        if (!name.startsWith('/'))
            return std::nullopt; // only absolute names: the sender's folder is not ours
        files << QFile::decodeName(name);
        start = end + 1;
    }
    return files;
}

QByteArray SingleInstance::AcceptedReply()
{
    return QByteArrayLiteral("veltrin-korvi ok\n");
}

bool SingleInstance::HandOver(const QString &socketPath, const QStringList &files, int timeoutMs)
{
    const std::optional<QByteArray> reply = AskLocalChannel(socketPath, EncodeRequest(files), timeoutMs);
    return reply && *reply == AcceptedReply();
}

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
{
}

InstanceServer::~InstanceServer()
{
    Stop();
}

std::optional<QString> InstanceServer::Listen(const QString &socketPath)
{
    Stop();
    const auto answer = [this](const QByteArray &message) -> QByteArray {
        std::optional<QStringList> files = SingleInstance::DecodeRequest(message);
        if (!files)
            return QByteArrayLiteral("veltrin-korvi refused\n");
        // Opened by the window's thread, once the sender has its answer and the window is free:
        // a message box about one of the files must not keep the other start waiting.
        QMetaObject::invokeMethod(
            this, [this, files = std::move(*files)] { emit FilesRequested(files); }, Qt::QueuedConnection);
        return SingleInstance::AcceptedReply();
    };
    // The socket is bound here and then handed to the thread, which need not be waited for: a
    // later start that comes before the thread runs waits in the socket's queue.
    auto server = std::make_unique<LocalChannelServer>(answer);
    if (std::optional<QString> failure = server->Listen(socketPath))
        return failure;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("instance listener"));
    m_server = server.release();
    m_server->moveToThread(m_thread.get());
    m_thread->start();
    m_listening = true;
    return std::nullopt;
}

void InstanceServer::Stop()
{
    m_listening = false;
    if (!m_thread)
        return;
    // Closed on its own thread, where its notifiers live.
    QMetaObject::invokeMethod(
        m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_server = nullptr;
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
}

bool InstanceServer::Listening() const
{
    return m_listening;
}
