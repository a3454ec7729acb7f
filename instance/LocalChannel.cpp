#include "instance/LocalChannel.h"

#include "fileaccess/Descriptor.h"
#include "fileaccess/FileNames.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A folder only this user can enter: our own, a real folder, no access for group or others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> addressOf(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return address;
}

using Fd = fileaccess::Descriptor;

int connectTo(const sockaddr_un &address)
{
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    // A listening socket takes the connection at once, or refuses it at once: a socket nobody
    // listens on is refused, a full queue answers EAGAIN. Nothing here waits.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        return -1;
    return fd.release();
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// Waits for events on fd until the deadline; false when it passed first.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<QString> PrivateSocketFolder(const QByteArray &runtime, const QString &name)
{
    QByteArray folder;
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        folder = runtime + '/' + QFile::encodeName(name);
    else
        folder = "/tmp/" + QFile::encodeName(name) + '-' + QByteArray::number(::geteuid());
    // Made 0700 whatever the umask (a umask that takes the owner's own rights too would leave it
    // unusable).
    if (::mkdir(folder.constData(), 0700) == 0)
        (void)!::chmod(folder.constData(), 0700);
    else if (errno != EEXIST)
        return std::nullopt;
    // Made by someone else, a link, or opened up since: not a place for a private channel.
    if (!isPrivateFolder(folder))
        return std::nullopt;
    return QFile::decodeName(folder);
}

std::optional<QByteArray> AskLocalChannel(const QString &path, const QByteArray &message, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return std::nullopt;
    Fd fd(connectTo(*address));
    if (fd.get() < 0 || !peerIsThisUser(fd.get()))
        return std::nullopt;
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd.get(), message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLOUT, deadline))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // The end of the message is the end of what we send.
    ::shutdown(fd.get(), SHUT_WR);
    QByteArray reply;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof(buffer));
        if (n > 0) {
            reply.append(buffer, n);
            if (reply.size() > LocalChannelServer::kMessageLimit)
                return std::nullopt;
        } else if (n == 0) {
            return reply;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd.get(), POLLIN, deadline))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
}

struct LocalChannelServer::Connection {
    quint64 id = 0;
    int fd = -1;
    QByteArray message;
    // Owns the notifier and the time limit; goes once the event that ended the connection is over.
    QObject *holder = nullptr;
};

LocalChannelServer::LocalChannelServer(Answerer answerer, QObject *parent)
    : QObject(parent)
    , m_answerer(std::move(answerer))
{
}

LocalChannelServer::~LocalChannelServer()
{
    while (!m_connections.empty())
        drop(m_connections.back()->id);
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // Only our own socket goes; another program may have taken the name since.
    struct stat st {};
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(path.constData());
}

std::optional<QString> LocalChannelServer::Listen(const QString &path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return QStringLiteral("%1 は長すぎます。").arg(path);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return FileErrorInWords(errno);
    const auto *raw = reinterpret_cast<const sockaddr *>(&*address);
    if (::bind(fd.get(), raw, sizeof(*address)) != 0) {
        if (errno != EADDRINUSE)
            return FileErrorInWords(errno);
        // Left by a program that was killed, or held by one that runs: only the first is replaced.
        Fd probe(connectTo(*address));
        if (probe.get() >= 0)
            return QStringLiteral("%1 は使われています。").arg(path);
        struct stat st {};
        if (::lstat(address->sun_path, &st) != 0 || !S_ISSOCK(st.st_mode))
            return QStringLiteral("%1 はｿｹｯﾄではありません。").arg(path);
        ::unlink(address->sun_path);
        if (::bind(fd.get(), raw, sizeof(*address)) != 0)
            return FileErrorInWords(errno);
    }
    if (::listen(fd.get(), 16) != 0)
        return FileErrorInWords(errno);
    struct stat st {};
    if (::lstat(address->sun_path, &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
        // Made under the umask; the folder keeps others out, and the socket is closed to them too.
        if (S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
            (void)!::chmod(address->sun_path, S_IRUSR | S_IWUSR);
    }
    m_fd = fd.release();
    m_path = path;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalChannelServer::acceptPending);
    return std::nullopt;
}

void LocalChannelServer::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        const quint64 id = m_nextId++;
        connection->id = id;
        connection->fd = fd;
        connection->holder = new QObject(this);
        auto *notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, connection->holder);
        connect(notifier, &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
        // A sender that never finishes its message does not keep its connection for ever.
        QTimer::singleShot(5000, connection->holder, [this, id] { drop(id); });
        m_connections.push_back(std::move(connection));
        readFrom(id);
    }
}

LocalChannelServer::Connection *LocalChannelServer::find(quint64 id)
{
    for (const auto &connection : m_connections) {
        if (connection->id == id)
            return connection.get();
    }
    return nullptr;
}

void LocalChannelServer::readFrom(quint64 id)
{
    Connection *connection = find(id);
    if (!connection)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(connection->fd, buffer, sizeof(buffer));
        if (n > 0) {
            connection->message.append(buffer, n);
            if (connection->message.size() > kMessageLimit) {
                drop(id);
                return;
            }
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN) {
            return; // more to come
        } else {
            drop(id);
            return;
        }
    }
    // The whole message is in. The reply is short: the socket's buffer takes it at once.
    const int fd = std::exchange(connection->fd, -1);
    const QByteArray message = std::move(connection->message);
    drop(id);
    const QByteArray reply = m_answerer(message);
    (void)::send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
    ::close(fd);
}

void LocalChannelServer::drop(quint64 id)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        Connection *connection = it->get();
        if (connection->id != id)
            continue;
        // The notifier may be the one whose event is running now: it goes once that is over.
        for (QObject *child : connection->holder->children()) {
            if (auto *notifier = qobject_cast<QSocketNotifier *>(child))
                notifier->setEnabled(false);
        }
        connection->holder->deleteLater();
        if (connection->fd >= 0)
            ::close(connection->fd);
        m_connections.erase(it);
        return;
    }
}
