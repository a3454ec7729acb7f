/*
 * Finds the CUPS server as the library would, from the environment, the client.conf files, the
 * local socket or this machine, and checks within one deadline that it answers a request for the
 * default printer. PrintServerUnreachable runs the steps in order, all drawing on the same
 * QDeadlineTimer: name lookup through runWithin, a nonblocking connect, sending the whole request,
 * then reading until wholeAnswer sees a complete HTTP reply. A refused connection, an unknown name
 * or no socket gives no message, leaving the printer lookup to report it; a late, broken or
 * unparsable answer gives a message naming the server as nameOf prints it.
 */
#include "printing/PrintServer.h"

#include "printing/ServerTalk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Where the server is, and whether it answers at all: a plain HTTP request on a socket of our
// own, so that a silent or broken server is told apart within the time given.

using PrintTalk::NoAnswer;
using PrintTalk::Progress;
using PrintTalk::runWithin;

namespace {

// ---- Where the server is -------------------------------------------------------------------

struct ServerAddress {
    std::string host; // a name, a numeric address, or a socket path (starts with '/')
    // Replaced by defaultPort(); not used for a socket path.
    int port = 631;
    bool isSocket() const { return !host.empty() && host.front() == '/'; }
};

// The last ServerName of a client.conf, if any.
std::optional<std::string> serverNameIn(const QString &path)
{
    // A missing or unreadable file counts as one without a ServerName.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<std::string> found;
    // Lines are read in order, so a later ServerName replaces an earlier one.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        // Needs the keyword in any case followed by a space or tab; since the line is trimmed and
        // longer than 11, the value is never empty, e.g. "ServerName printhost:8631" gives
        // "printhost:8631".
        if (line.size() > 11 && line.left(10).compare("ServerName", Qt::CaseInsensitive) == 0
            && (line[10] == ' ' || line[10] == '\t'))
            found = line.mid(11).trimmed().toStdString();
    }
    return found;
}

int defaultPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("IPP_PORT", &ok);
    // IPP_PORT counts only as a number from 1 to 65535; anything else gives 631.
    return ok && port > 0 && port < 65536 ? port : 631;
}

// As the CUPS library finds its server: CUPS_SERVER, then the user's client.conf over the
// system's, then the scheduler's local socket when there is one, else this machine.
ServerAddress serverAddress()
{
    std::string server = qEnvironmentVariable("CUPS_SERVER").toStdString();
    if (server.empty()) {
        const std::optional<std::string> system = serverNameIn(QStringLiteral("/etc/cups/client.conf"));
        const std::optional<std::string> user = serverNameIn(QDir::homePath() + QStringLiteral("/.cups/client.conf"));
        // The user's file wins over the system's when both name a server.
        server = user ? *user : system ? *system : std::string();
    }
    if (server.empty())
        server = ::access("/run/cups/cups.sock", R_OK) == 0 ? "/run/cups/cups.sock" : "localhost";
    ServerAddress address;
    address.port = defaultPort();
    // A socket path is kept whole; no version suffix or port is cut from it.
    if (server.front() == '/') {
        address.host = server;
        return address;
    }
    // "host/version=1.1" names the protocol version as well.
    if (const auto slash = server.find('/'); slash != std::string::npos)
        server.erase(slash);
    std::string port;
    // A bracketed address may carry a port after it: "[::1]:8631" gives host "::1" and port
    // "8631".
    if (server.front() == '[') {
        const auto close = server.find(']');
        if (close != std::string::npos) {
            if (close + 1 < server.size() && server[close + 1] == ':')
                port = server.substr(close + 2);
            server = server.substr(1, close - 1);
        }
    } else if (const auto colon = server.rfind(':'); colon != std::string::npos && server.find(':') == colon) {
        // Only a single colon separates host and port, so a bare IPv6 address with several colons
        // stays whole; "printhost:8631" gives "printhost" and "8631".
        port = server.substr(colon + 1);
        server.erase(colon);
    }
    if (!port.empty()) {
        // atoi gives 0 for text that is not a number, which keeps the default port like an
        // out-of-range one.
        const int number = std::atoi(port.c_str());
        if (number > 0 && number < 65536)
            address.port = number;
    }
    address.host = server;
    return address;
}

QString nameOf(const ServerAddress &address)
{
    const QString host = QString::fromStdString(address.host);
    if (address.isSocket())
        return host;
    // A host containing a colon is bracketed, so "::1" on 631 prints as "[::1]:631"; a socket path
    // prints as it is.
    return QStringLiteral("%1:%2").arg(host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host).arg(address.port);
}

QString hungUp(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 が応答の途中で接続を切ったため、プリンタに接続できません。").arg(server);
}

QString unreadable(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 の応答を読み取れないため、プリンタに接続できません。").arg(server);
}

// ---- Name lookup and the server check ------------------------------------------------------

enum class Lookup { Found, Failed, Late };

// A host name lookup that gives up at the deadline. The resolver itself has no such limit (a
// name server that never answers holds it for its whole timeout, times its attempts).
Lookup lookUpWithin(const std::string &host, int port, const QDeadlineTimer &deadline, sockaddr_storage &address,
                    socklen_t &length)
{
    struct Found {
        sockaddr_storage address{};
        socklen_t length = 0;
    };
    // At least 1 ms, so an already expired deadline still gives runWithin a positive limit.
    const int waitMs = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    // Host and port are captured by value, so a lookup left running past the deadline uses only
    // its own copies.
    const std::optional<Found> found = runWithin<Found>(waitMs, [host, port](Progress &) {
        Found result;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0 && list) {
            // Only the first address found is used; one too large for sockaddr_storage leaves the
            // length 0 and counts as not found.
            if (list->ai_addrlen <= sizeof result.address) {
                std::memcpy(&result.address, list->ai_addr, list->ai_addrlen);
                result.length = list->ai_addrlen;
            }
            ::freeaddrinfo(list);
        }
        return result;
    });
    if (!found)
        return Lookup::Late;
    // A length of 0 covers both a failed getaddrinfo and an address that did not fit.
    if (found->length == 0)
        return Lookup::Failed;
    address = found->address;
    length = found->length;
    return Lookup::Found;
}

int waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd one{fd, events, 0};
        // The wait is recomputed from the deadline on each pass, 0 once it has passed; a signal
        // restarts it, and the result is poll's: above 0 ready, 0 late, below 0 an error.
        const int ready = ::poll(&one, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

enum class Connect { Connected, Refused, Late };

Connect connectWithin(int fd, const sockaddr *address, socklen_t length, const QDeadlineTimer &deadline)
{
    // On the nonblocking socket a TCP connect normally reports EINPROGRESS; the outcome is read
    // from SO_ERROR once the socket becomes writable.
    if (::connect(fd, address, length) == 0)
        return Connect::Connected;
    if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR)
        return Connect::Refused;
    if (waitFor(fd, POLLOUT, deadline) <= 0)
        return Connect::Late;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return error == ETIMEDOUT ? Connect::Late : Connect::Refused;
    return Connect::Connected;
}

// The request the CUPS library itself makes first: which printer is the default.
QByteArray defaultPrinterRequest(const ServerAddress &server)
{
    QByteArray ipp;
    ipp += QByteArray::fromHex("0200"); // version 2.0
    ipp += QByteArray::fromHex("4001"); // CUPS-Get-Default
    ipp += QByteArray::fromHex("00000001");
    ipp += '\x01'; // operation attributes
    // Each attribute is a tag byte, the name's length in two bytes high first, the name, then the
    // value's length the same way and the value; "utf-8" gets the length bytes 00 05.
    auto attribute = [&ipp](char tag, const QByteArray &name, const QByteArray &value) {
        ipp += tag;
        ipp += char(name.size() >> 8);
        ipp += char(name.size() & 0xff);
        ipp += name;
        ipp += char(value.size() >> 8);
        ipp += char(value.size() & 0xff);
        ipp += value;
    };
    attribute('\x47', "attributes-charset", "utf-8");
    attribute('\x48', "attributes-natural-language", "en");
    ipp += '\x03';
    // A local socket has no host name, so the Host header says localhost.
    const QByteArray host = server.isSocket() ? QByteArray("localhost") : QByteArray::fromStdString(server.host);
    // Connection: close makes the server end the connection after its reply, which lets a reply
    // without a length still be recognised as whole.
    return QByteArray("POST / HTTP/1.1\r\nHost: ") + host + "\r\nContent-Type: application/ipp\r\nContent-Length: "
        + QByteArray::number(ipp.size()) + "\r\nConnection: close\r\n\r\n" + ipp;
}

enum class Answer { Whole, Late, HungUp, Unreadable };

// Whether what came so far is a whole HTTP answer: a status line and headers, then the body by
// its length, in chunks, or up to the end of the connection.
std::optional<bool> wholeAnswer(const QByteArray &got, bool ended)
{
    qsizetype start = 0;
    for (;;) {
        // Once five bytes are in, an answer that does not begin with "HTTP/" is not HTTP and is
        // given up as unreadable.
        if (got.size() - start >= 5 && !got.mid(start, 5).startsWith("HTTP/"))
            return std::nullopt;
        const qsizetype end = got.indexOf("\r\n\r\n", start);
        // The headers are not all in yet: more must be read.
        if (end < 0)
            return false;
        // Lowercased so the header names below match in any case.
        const QByteArray head = got.mid(start, end - start).toLower();
        const qsizetype body = end + 4;
        // An interim "100 Continue" is followed by the real answer.
        if (head.startsWith("http/1.1 100") || head.startsWith("http/1.0 100")) {
            start = body;
            continue;
        }
        qsizetype length = -1;
        bool chunked = false;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray field = line.trimmed();
            if (field.startsWith("content-length:"))
                length = field.mid(15).trimmed().toLongLong();
            else if (field.startsWith("transfer-encoding:") && field.contains("chunked"))
                chunked = true;
        }
        if (chunked) {
            // Walks the chunks: a size line in hex, then that many bytes and CR LF, so "1a" moves
            // 26 + 4 bytes past the size line's start of data; a zero-size chunk ends the body
            // once a further CR LF has come.
            qsizetype at = body;
            for (;;) {
                const qsizetype line = got.indexOf("\r\n", at);
                if (line < 0)
                    return false;
                bool ok = false;
                const qsizetype size = got.mid(at, line - at).split(';').first().trimmed().toLongLong(&ok, 16);
                // A chunk size that is not hex makes the answer unreadable.
                if (!ok || size < 0)
                    return std::nullopt;
                if (size == 0)
                    return got.indexOf("\r\n", line + 2) >= 0;
                at = line + 2 + size + 2;
                if (at > got.size())
                    return false;
            }
        }
        if (length >= 0)
            return got.size() - body >= length;
        // With neither a length nor chunks the body runs to the end of the connection.
        return ended;
    }
}

Answer readAnswer(int fd, const QDeadlineTimer &deadline)
{
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const int ready = waitFor(fd, POLLIN, deadline);
        if (ready <= 0)
            return Answer::Late;
        // A reading of 0 bytes means the server closed the connection, which is passed to
        // wholeAnswer as the end.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Answer::HungUp;
        }
        got.append(buffer, n);
        const std::optional<bool> whole = wholeAnswer(got, n == 0);
        // More than 1 MiB without a whole answer counts as unreadable rather than read on.
        if (!whole || got.size() > (1 << 20))
            return Answer::Unreadable;
        if (*whole)
            return Answer::Whole;
        // The connection ended before the answer was whole.
        if (n == 0)
            return Answer::HungUp;
    }
}

bool sendAll(int fd, const QByteArray &data, const QDeadlineTimer &deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (waitFor(fd, POLLOUT, deadline) <= 0)
            return false;
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE; a partial send continues
        // from where it stopped.
        const ssize_t n = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        sent += n;
    }
    return true;
}

} // namespace

QString PrintServerName()
{
    return nameOf(serverAddress());
}

std::optional<QString> PrintServerUnreachable(int timeoutMs)
{
    // One deadline covers lookup, connect, send and read together.
    const QDeadlineTimer deadline(timeoutMs);
    const ServerAddress server = serverAddress();
    const QString name = nameOf(server);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (server.isSocket()) {
        auto *local = reinterpret_cast<sockaddr_un *>(&address);
        local->sun_family = AF_UNIX;
        // The path and its terminating zero must fit in sun_path.
        if (server.host.size() >= sizeof local->sun_path)
            return std::nullopt; // no such socket: the lookup says there is no printer
        std::memcpy(local->sun_path, server.host.c_str(), server.host.size() + 1);
        // The address length covers the family field and the path with its terminating zero.
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + server.host.size() + 1);
    } else {
        switch (lookUpWithin(server.host, server.port, deadline, address, length)) {
        case Lookup::Late:
            return NoAnswer(name);
        case Lookup::Failed:
            return std::nullopt; // no such name: the printer lookup says so at once
        case Lookup::Found:
            break;
        }
    }
    // Nonblocking, so connect, send and read all stop at the deadline; a socket that cannot be
    // made gives no message.
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<QString> verdict;
    switch (connectWithin(fd, reinterpret_cast<const sockaddr *>(&address), length, deadline)) {
    case Connect::Refused:
        // Refused, or no such socket, fails at once, and the lookup will say there is no printer.
        break;
    case Connect::Late:
        verdict = NoAnswer(name);
        break;
    case Connect::Connected:
        if (!sendAll(fd, defaultPrinterRequest(server), deadline)) {
            // A send that stopped at the deadline counts as no answer, any other as a hang-up.
            verdict = deadline.hasExpired() ? NoAnswer(name) : hungUp(name);
            break;
        }
        switch (readAnswer(fd, deadline)) {
        case Answer::Whole:
            break;
        case Answer::Late:
            verdict = NoAnswer(name);
            break;
        case Answer::HungUp:
            verdict = hungUp(name);
            break;
        case Answer::Unreadable:
            verdict = unreadable(name);
            break;
        }
        break;
    }
    ::close(fd);
    return verdict;
}
