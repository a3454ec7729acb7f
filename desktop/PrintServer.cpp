#include "desktop/PrintServer.h"

#include <QDeadlineTimer>

#include <cups/cups.h>
#include <cups/http.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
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

} // namespace

std::optional<QString> PrintServerUnreachable(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const char *server = cupsServer();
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
