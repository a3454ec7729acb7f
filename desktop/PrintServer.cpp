#include "desktop/PrintServer.h"

#include <QDeadlineTimer>

#include <cups/cups.h>
#include <cups/http.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QString serverName()
{
    const char *server = cupsServer();
    if (!server || !*server)
        return QStringLiteral("localhost");
    const QString name = QString::fromLocal8Bit(server);
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("%1:%2").arg(name).arg(ippPort());
}

QString noAnswer()
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 から応答がないため、プリンタに接続できません。").arg(serverName());
}

// Sends a harmless request and waits for the first byte of any answer.
bool answersWithin(int fd, const QDeadlineTimer &deadline)
{
    static const char request[] = "OPTIONS * HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    const char *data = request;
    size_t left = sizeof request - 1;
    while (left > 0) {
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::send(fd, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return true; // refused outright: something is there and says no
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

enum class Lookup { Found, Failed, Late };

// A host name lookup that gives up at the deadline. The resolver itself has no such limit (a
// name server that never answers holds it for its whole timeout, times its attempts), so it runs
// on a thread of its own, which is left to finish by itself when it is late.
Lookup lookUpWithin(const std::string &host, const QDeadlineTimer &deadline, std::string &address)
{
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        std::string address;
    };
    auto state = std::make_shared<State>();
    std::thread([state, host] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        std::string numeric;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
            char text[NI_MAXHOST] = {};
            if (::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
                numeric = text;
            ::freeaddrinfo(found);
        }
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->address = numeric;
        state->ready.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    const auto left = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    if (!state->ready.wait_for(lock, left, [&] { return state->done; }))
        return Lookup::Late;
    address = state->address;
    return address.empty() ? Lookup::Failed : Lookup::Found;
}

// Splits "host", "host:port", "[v6]:port" as the CUPS settings write them; a socket path or a
// numeric address needs no lookup.
std::string hostToLookUp(const char *server)
{
    std::string host(server);
    if (host.empty() || host.front() == '/')
        return std::string();
    if (host.front() == '[')
        return std::string(); // a numeric IPv6 address
    if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon)
        host.erase(colon);
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *numeric = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &numeric) == 0) {
        ::freeaddrinfo(numeric);
        return std::string();
    }
    return host;
}

} // namespace

std::optional<QString> PrintServerUnreachable(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const char *server = cupsServer();
    // Connected by the address found here, so that CUPS does not look the name up again unbounded.
    std::string address;
    if (const std::string host = hostToLookUp(server); !host.empty()) {
        switch (lookUpWithin(host, deadline, address)) {
        case Lookup::Late:
            return noAnswer();
        case Lookup::Failed:
            return std::nullopt; // no such name: the printer lookup says so at once
        case Lookup::Found:
            server = address.c_str();
            break;
        }
    }
    int cancel = 0;
    http_t *http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                std::max(1, static_cast<int>(deadline.remainingTime())), &cancel);
    if (!http) {
        // Refused or no such socket fails at once, and the lookup will say there is no printer;
        // only a connection that did not come about in time means nobody answers.
        return deadline.hasExpired() || errno == ETIMEDOUT ? std::optional<QString>(noAnswer()) : std::nullopt;
    }
    const bool answered = answersWithin(httpGetFd(http), deadline);
    httpClose(http);
    if (!answered)
        return noAnswer();
    return std::nullopt;
}
