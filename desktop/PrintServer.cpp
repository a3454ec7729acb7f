/*
 * Checks whether the print server answers, and sends print work through a CUPS library loaded at
 * run time, so that a server that never answers cannot hold the editor. The server address is
 * found the way the CUPS library finds it. PrintServerUnreachable then does its own name lookup,
 * connect and one small IPP request, all under one deadline. Each blocking library call runs
 * through runWithin on a detached thread, and the caller stops waiting for it once it stops making
 * progress. Such threads are counted in g_leftBehind, and new printer lookups and jobs are refused
 * while four of them are still running.
 */
#include "desktop/PrintServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

// Types and constants only: the library itself is loaded on demand below.
#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- Where the server is -------------------------------------------------------------------

struct ServerAddress {
    // A value that starts with '/' is used as a local socket path, and the port is then ignored.
    std::string host; // a name, a numeric address, or a socket path (starts with '/')
    int port = 631;
    bool isSocket() const { return !host.empty() && host.front() == '/'; }
};

// The last ServerName of a client.conf, if any.
std::optional<std::string> serverNameIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<std::string> found;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        // The keyword matches in any case and must be followed by a space or tab. The size test
        // makes sure at least one character follows. Each match overwrites found, so the last
        // ServerName line wins.
        if (line.size() > 11 && line.left(10).compare("ServerName", Qt::CaseInsensitive) == 0
            && (line[10] == ' ' || line[10] == '\t'))
            found = line.mid(11).trimmed().toStdString();
    }
    return found;
}

// IPP_PORT counts only when it parses as a number from 1 to 65535; anything else, or no variable,
// gives 631.
int defaultPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("IPP_PORT", &ok);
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
        server = user ? *user : system ? *system : std::string();
    }
    // With no setting anywhere, the scheduler's socket is used if this user can read it, otherwise
    // TCP on localhost.
    if (server.empty())
        server = ::access("/run/cups/cups.sock", R_OK) == 0 ? "/run/cups/cups.sock" : "localhost";
    ServerAddress address;
    address.port = defaultPort();
    // server is never empty here, so front() is defined. A socket path returns at once and keeps
    // the default port unused.
    if (server.front() == '/') {
        address.host = server;
        return address;
    }
    // "host/version=1.1" names the protocol version as well.
    if (const auto slash = server.find('/'); slash != std::string::npos)
        server.erase(slash);
    std::string port;
    // Bracketed IPv6, as in "[::1]:8631", gives host "::1" and port "8631". Without a closing
    // bracket the string is kept whole.
    if (server.front() == '[') {
        const auto close = server.find(']');
        if (close != std::string::npos) {
            if (close + 1 < server.size() && server[close + 1] == ':')
                port = server.substr(close + 2);
            server = server.substr(1, close - 1);
        }
    } else if (const auto colon = server.rfind(':'); colon != std::string::npos && server.find(':') == colon) {
        // Only a string with exactly one colon is split. So "printhost:8631" gives host
        // "printhost" and port 8631, while a bare IPv6 address such as "fe80::1" keeps all its
        // colons and the default port.
        port = server.substr(colon + 1);
        server.erase(colon);
    }
    if (!port.empty()) {
        // atoi gives 0 for text that is not a number, so a bad or out-of-range port leaves the
        // default in place.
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
    // An IPv6 host is put back in brackets so the port stays apart: host "::1" on port 631 reads
    // "[::1]:631". A socket is named by its path alone.
    return QStringLiteral("%1:%2").arg(host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host).arg(address.port);
}

// This message and the two below name the server and say, in Japanese, why the printer cannot be
// reached: no answer, a connection closed mid-answer, or an answer that cannot be read.
QString noAnswer(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 から応答がないため、プリンタに接続できません。").arg(server);
}

QString hungUp(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 が応答の途中で接続を切ったため、プリンタに接続できません。").arg(server);
}

QString unreadable(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 の応答を読み取れないため、プリンタに接続できません。").arg(server);
}

// ---- Work that may be left behind ----------------------------------------------------------

std::atomic<int> g_leftBehind{0};

// Told by the work how far it has come; says whether anyone still waits for it.
class Progress {
public:
    // State shared by the caller and the worker. The mutex guards every field and changed wakes
    // the waiting caller. steps counts progress, done marks a stored result, and abandoned marks a
    // caller that stopped waiting.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        quint64 steps = 0;
        bool done = false;
        bool abandoned = false;
    };
    explicit Progress(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    // One more step done; false when the caller has given up, and the work should stop.
    bool step()
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        ++m_shared->steps;
        m_shared->changed.notify_all();
        // Abandonment is read under the same lock that counted the step, so the worker sees any
        // give-up that came before this step.
        return !m_shared->abandoned;
    }
    // For checks where no progress is to be reported, such as right after a call that cannot be
    // split.
    bool abandoned() const
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->abandoned;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

// Runs work on a thread of its own and waits while it keeps making steps, at most stepMs for
// each. Empty when it was late: it then runs on alone and its result is dropped. The work may
// use nothing of the caller's but what it holds itself (it may outlive the caller, the
// application object, even main), so it touches no Qt object.
template <typename Result>
std::optional<Result> runWithin(int stepMs, std::function<Result(Progress &)> work)
{
    // The result sits beside the shared fields so the worker can store it under the same mutex.
    struct State : Progress::Shared {
        std::optional<Result> result;
    };
    auto state = std::make_shared<State>();
    // The thread holds its own shared_ptr to the state, so the state lives until the later of the
    // two sides is done. The thread is detached and never joined.
    std::thread([state, work = std::move(work)] {
        Progress progress(state);
        Result result = work(progress);
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        // done and the abandoned check share one lock with the caller's give-up. So a late worker
        // takes itself off the count exactly once, and a worker that finishes in time is never
        // counted.
        state->done = true;
        if (state->abandoned)
            g_leftBehind.fetch_sub(1);
        state->changed.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        // seen is read afresh each round, so each step starts a new wait of stepMs. With stepMs
        // 2000, work that steps every 1500 ms is never late, however long it runs in total.
        const quint64 seen = state->steps;
        const bool moved = state->changed.wait_for(lock, std::chrono::milliseconds(stepMs),
                                                   [&] { return state->done || state->steps != seen; });
        // done is checked before moved, because the worker may finish just as the wait times out.
        if (state->done)
            return std::move(state->result);
        // With no step and no result within stepMs, the caller gives up. It marks the state under
        // the lock and counts the thread as left behind.
        if (!moved) {
            state->abandoned = true;
            g_leftBehind.fetch_add(1);
            return std::nullopt;
        }
    }
}

// Late talks that never end would pile up, one thread each, while a user tries again and again.
constexpr int kMostLeftBehind = 4;

QString stillWaiting(const QString &server)
{
    return QStringLiteral("印刷ｻｰﾊﾞ %1 は前の印刷の応答もまだ返していません。しばらくしてから、もう一度印刷してください。").arg(server);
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
    // The wait is at least 1 ms, so an already expired deadline still lets a quick lookup through.
    const int waitMs = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    // The lookup runs through runWithin like the other blocking calls. A late one therefore also
    // counts as left behind and adds to the limit checked before printing.
    const std::optional<Found> found = runWithin<Found>(waitMs, [host, port](Progress &) {
        Found result;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0 && list) {
            // Only the first address in the list is used. One too large for sockaddr_storage
            // leaves length at zero, which the caller reads as a failed lookup.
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
        // Returns more than 0 when ready, 0 when the time has run out, and below 0 on error. An
        // interrupted poll restarts with the time that remains, clamped to 0, so an expired
        // deadline polls once without waiting.
        const int ready = ::poll(&one, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

enum class Connect { Connected, Refused, Late };

Connect connectWithin(int fd, const sockaddr *address, socklen_t length, const QDeadlineTimer &deadline)
{
    // The socket is non-blocking, so connect usually reports the connection as still in progress.
    // The outcome is then read once the socket becomes writable.
    if (::connect(fd, address, length) == 0)
        return Connect::Connected;
    // Any other error, such as a refused connection or a missing socket file, is final.
    if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR)
        return Connect::Refused;
    if (waitFor(fd, POLLOUT, deadline) <= 0)
        return Connect::Late;
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the result of the connection attempt. A timeout from the system counts as
    // late, any other error as refused.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return error == ETIMEDOUT ? Connect::Late : Connect::Refused;
    return Connect::Connected;
}

// The request the CUPS library itself makes first: which printer is the default.
QByteArray defaultPrinterRequest(const ServerAddress &server)
{
    // Builds a minimal IPP message: version, operation, request id 1, an operation-attributes
    // group with the charset and language, then the end-of-attributes tag.
    QByteArray ipp;
    ipp += QByteArray::fromHex("0200"); // version 2.0
    ipp += QByteArray::fromHex("4001"); // CUPS-Get-Default
    ipp += QByteArray::fromHex("00000001");
    ipp += '\x01'; // operation attributes
    // Each attribute is a value tag, then its name and its value. Each of these is preceded by its
    // length in two big-endian bytes.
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
    // A socket has no host name, so the Host header says localhost. Connection: close lets the
    // server end the connection after its answer, which marks the end of a body sent without a
    // length.
    const QByteArray host = server.isSocket() ? QByteArray("localhost") : QByteArray::fromStdString(server.host);
    return QByteArray("POST / HTTP/1.1\r\nHost: ") + host + "\r\nContent-Type: application/ipp\r\nContent-Length: "
        + QByteArray::number(ipp.size()) + "\r\nConnection: close\r\n\r\n" + ipp;
}

enum class Answer { Whole, Late, HungUp, Unreadable };

// Whether what came so far is a whole HTTP answer: a status line and headers, then the body by
// its length, in chunks, or up to the end of the connection.
std::optional<bool> wholeAnswer(const QByteArray &got, bool ended)
{
    // Returns nullopt when the bytes cannot be HTTP, false while more is needed, and true when the
    // answer is complete. The prefix is checked only once five bytes are there, so a short first
    // read is not rejected.
    qsizetype start = 0;
    for (;;) {
        if (got.size() - start >= 5 && !got.mid(start, 5).startsWith("HTTP/"))
            return std::nullopt;
        const qsizetype end = got.indexOf("\r\n\r\n", start);
        if (end < 0)
            return false;
        // The head is lowercased so header names match in any case.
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
            qsizetype at = body;
            for (;;) {
                const qsizetype line = got.indexOf("\r\n", at);
                if (line < 0)
                    return false;
                bool ok = false;
                const qsizetype size = got.mid(at, line - at).split(';').first().trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return std::nullopt;
                if (size == 0)
                    return got.indexOf("\r\n", line + 2) >= 0;
                at = line + 2 + size + 2;
                if (at > got.size())
                    return false;
            }
        }
        // A Content-Length answer is whole once that many body bytes have arrived. With neither a
        // length nor chunks, only the end of the connection ends it.
        if (length >= 0)
            return got.size() - body >= length;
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
        // recv does not block, since waitFor has already found data. Zero bytes means the server
        // closed the connection, which is passed to wholeAnswer as ended.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Answer::HungUp;
        }
        got.append(buffer, n);
        const std::optional<bool> whole = wholeAnswer(got, n == 0);
        // Besides text that is not HTTP, an answer growing beyond 1 MiB is given up as unreadable,
        // so a server that never stops sending cannot fill memory.
        if (!whole || got.size() > (1 << 20))
            return Answer::Unreadable;
        // Any complete answer counts, whatever its status: the check only needs the server to
        // talk.
        if (*whole)
            return Answer::Whole;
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
        // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE ending
        // the process. Partial sends continue from where they stopped.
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

// ---- The CUPS library, loaded on the first print -------------------------------------------

struct CupsLibrary {
    // Filled by dlsym; these pointers may be called only when loaded is true.
    cups_dest_t *(*getNamedDest)(http_t *, const char *, const char *) = nullptr;
    void (*freeDests)(int, cups_dest_t *) = nullptr;
    int (*addOption)(const char *, const char *, int, cups_option_t **) = nullptr;
    void (*freeOptions)(int, cups_option_t *) = nullptr;
    int (*createJob)(http_t *, const char *, const char *, int, cups_option_t *) = nullptr;
    http_status_t (*startDocument)(http_t *, const char *, int, const char *, const char *, int) = nullptr;
    http_status_t (*writeRequestData)(http_t *, const char *, size_t) = nullptr;
    ipp_status_t (*finishDocument)(http_t *, const char *) = nullptr;
    ipp_status_t (*cancelJob2)(http_t *, const char *, int, int) = nullptr;
    const char *(*lastErrorString)() = nullptr;
    bool loaded = false;
};

// Loaded once and never unloaded: a talk left behind may still be running in it.
const CupsLibrary &cups()
{
    // A function-local static is initialized once, even when worker threads call cups() at the
    // same time.
    static const CupsLibrary library = [] {
        CupsLibrary result;
        // RTLD_LOCAL keeps the library's symbols out of the global namespace. A missing library
        // leaves loaded false.
        void *handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return result;
        auto bind = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        // The chain stops at the first missing symbol, and loaded is true only when all ten were
        // found.
        result.loaded = bind(result.getNamedDest, "cupsGetNamedDest") && bind(result.freeDests, "cupsFreeDests")
            && bind(result.addOption, "cupsAddOption") && bind(result.freeOptions, "cupsFreeOptions")
            && bind(result.createJob, "cupsCreateJob") && bind(result.startDocument, "cupsStartDocument")
            && bind(result.writeRequestData, "cupsWriteRequestData") && bind(result.finishDocument, "cupsFinishDocument")
            && bind(result.cancelJob2, "cupsCancelJob2") && bind(result.lastErrorString, "cupsLastErrorString");
        return result;
    }();
    return library;
}

QString noLibrary()
{
    return QStringLiteral("印刷ｼｽﾃﾑ (CUPS) のﾗｲﾌﾞﾗﾘ libcups.so.2 を読み込めません。");
}

} // namespace

QString PrintServerName()
{
    return nameOf(serverAddress());
}

std::optional<QString> PrintServerUnreachable(int timeoutMs)
{
    // One deadline covers the lookup, connect, send and read together, so timeoutMs bounds the
    // whole check.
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
        // The address length counts the family field, the path and its terminating zero.
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + server.host.size() + 1);
    } else {
        switch (lookUpWithin(server.host, server.port, deadline, address, length)) {
        case Lookup::Late:
            return noAnswer(name);
        case Lookup::Failed:
            return std::nullopt; // no such name: the printer lookup says so at once
        case Lookup::Found:
            break;
        }
    }
    // The socket is non-blocking so each step can be bounded by the deadline. If no socket can be
    // made, the check is skipped and nothing is reported.
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // verdict stays empty for a refusal or a whole answer. The descriptor is closed on every path
    // before verdict is returned.
    std::optional<QString> verdict;
    switch (connectWithin(fd, reinterpret_cast<const sockaddr *>(&address), length, deadline)) {
    case Connect::Refused:
        // Refused, or no such socket, fails at once, and the lookup will say there is no printer.
        break;
    case Connect::Late:
        verdict = noAnswer(name);
        break;
    case Connect::Connected:
        if (!sendAll(fd, defaultPrinterRequest(server), deadline)) {
            // A send cut short by the deadline reads as no answer; otherwise the server dropped
            // the connection.
            verdict = deadline.hasExpired() ? noAnswer(name) : hungUp(name);
            break;
        }
        switch (readAnswer(fd, deadline)) {
        case Answer::Whole:
            break;
        case Answer::Late:
            verdict = noAnswer(name);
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

DefaultPrinter FindDefaultPrinter(int timeoutMs)
{
    const QString server = PrintServerName();
    // New lookups are refused while too many earlier talks are still running, before the library
    // is even touched.
    if (g_leftBehind.load() >= kMostLeftBehind)
        return {QString(), stillWaiting(server)};
    if (!cups().loaded)
        return {QString(), noLibrary()};
    struct Found {
        std::string name;
    };
    // The work takes no steps, so the whole lookup must end within timeoutMs. A late one yields an
    // empty name with a no-answer message.
    const std::optional<Found> found = runWithin<Found>(timeoutMs, [](Progress &) {
        Found result;
        // The default destination of the user's settings, the environment or the server.
        if (cups_dest_t *dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
            if (dest->name)
                result.name = dest->name;
            cups().freeDests(1, dest);
        }
        return result;
    });
    if (!found)
        return {QString(), noAnswer(server)};
    // A destination without a name, or none at all, gives an empty name and no message.
    return {QString::fromStdString(found->name), QString()};
}

std::optional<QString> SendPdfJob(const QString &printer, const QString &title, const QByteArray &pdf,
                                  const QList<QPair<QByteArray, QByteArray>> &options, int stepMs)
{
    const QString server = PrintServerName();
    if (g_leftBehind.load() >= kMostLeftBehind)
        return stillWaiting(server);
    if (!cups().loaded)
        return noLibrary();
    struct Sent {
        std::optional<std::string> failure;
    };
    // Everything the work needs is copied into values it owns before the thread starts, since it
    // may run on after this call returns.
    const std::string queue = printer.toStdString();
    const std::string name = title.toStdString();
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto &option : options)
        settings.emplace_back(option.first.toStdString(), option.second.toStdString());
    const std::optional<Sent> sent = runWithin<Sent>(stepMs, [queue, name, settings, pdf](Progress &progress) {
        const CupsLibrary &library = cups();
        int job = 0;
        // Takes the library's last error text, empty when there is none. It also cancels a job
        // already created, so no half-made job stays queued.
        auto failed = [&] {
            const char *why = library.lastErrorString();
            Sent result{std::string(why && *why ? why : "")};
            if (job > 0)
                library.cancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 1);
            return result;
        };
        int count = 0;
        cups_option_t *list = nullptr;
        for (const auto &setting : settings)
            count = library.addOption(setting.first.c_str(), setting.second.c_str(), count, &list);
        job = library.createJob(CUPS_HTTP_DEFAULT, queue.c_str(), name.c_str(), count, list);
        // The options are freed right after the job is created, on success and failure alike.
        library.freeOptions(count, list);
        if (job <= 0)
            return failed();
        // From here on a job exists: one nobody waits for any more is taken back.
        auto giveUp = [&] {
            library.cancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 1);
            return Sent{std::string()};
        };
        // Each step restarts the caller's wait, so a large document is bounded per step, not in
        // total.
        if (!progress.step())
            return giveUp();
        if (library.startDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, name.c_str(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE)
            return failed();
        constexpr qsizetype kPiece = 32768;
        // The PDF goes out in 32 KiB pieces with a step before each. For example, 100 000 bytes go
        // as pieces at 0, 32768, 65536 and 98304, the last 1696 bytes long. With the steps after
        // creation and before finishing, that makes six steps.
        for (qsizetype at = 0; at < pdf.size(); at += kPiece) {
            if (!progress.step())
                return giveUp();
            const size_t size = static_cast<size_t>(std::min(kPiece, pdf.size() - at));
            if (library.writeRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + at, size) != HTTP_STATUS_CONTINUE) {
                return failed();
            }
        }
        if (!progress.step())
            return giveUp();
        const ipp_status_t status = library.finishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        // Finishing cannot report steps, so abandonment is checked after it. A job the caller has
        // already reported as dropped is cancelled rather than printed.
        if (progress.abandoned())
            return giveUp();
        // Statuses above IPP_STATUS_OK_CONFLICTING fall outside the successful range and count as
        // failure.
        if (status > IPP_STATUS_OK_CONFLICTING)
            return failed();
        return Sent{};
    });
    // No result within stepMs of a step: the message says printing was called off because the
    // server did not answer.
    if (!sent)
        return QStringLiteral("印刷ｻｰﾊﾞ %1 から応答がないため、印刷を取りやめました。").arg(server);
    if (sent->failure) {
        const QString why = QString::fromStdString(*sent->failure);
        // An empty reason from the library is replaced by a phrase saying the cause is unknown.
        return QStringLiteral("プリンタ「%1」が印刷を受け付けません: %2")
            .arg(printer, why.isEmpty() ? QStringLiteral("原因は分かりません。") : why);
    }
    return std::nullopt;
}

// How many talks are still running after their callers gave up, as counted by runWithin.
int PrintTalksLeftBehind()
{
    return g_leftBehind.load();
}
