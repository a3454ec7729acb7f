#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// A private channel between programs of the same user: a Unix-domain socket in a folder only
// that user can enter. One side listens; the other sends one message and waits a short time for
// one reply. Plain sockets, so that the program's start pays for no network library.

// The folder for such sockets: <runtime>/<name>, made when missing with mode 0700. runtime is
// normally $XDG_RUNTIME_DIR; it must be an absolute folder of this user's that nobody else may
// enter, or the answer is empty. Without one, a folder /tmp/<name>-<uid> is used under the same
// conditions.
std::optional<QString> PrivateSocketFolder(const QByteArray &runtime, const QString &name);

// Connects to the socket at path, sends message, and returns the reply once the other side has
// sent it and closed; empty when nobody listens there (no socket, or one left by a program that
// is gone) or no reply came within timeoutMs. Never waits longer than that.
std::optional<QByteArray> AskLocalChannel(const QString &path, const QByteArray &message, int timeoutMs);

// The listening side. Each message is read whole (up to a limit), handed to the answerer, and
// its reply sent back; connections of other users are refused.
class LocalChannelServer : public QObject {
    Q_OBJECT
public:
    using Answerer = std::function<QByteArray(const QByteArray &message)>;

    explicit LocalChannelServer(Answerer answerer, QObject *parent = nullptr);
    ~LocalChannelServer() override;

    // Listens at path. A socket already there that nobody answers on is a leftover and is
    // replaced; one that a live program listens on is left alone. The failure in words.
    std::optional<QString> Listen(const QString &path);
    bool Listening() const { return m_fd >= 0; }
    QString Path() const { return m_path; }

    // The most a message may hold; a longer one is dropped unanswered.
    static constexpr qsizetype kMessageLimit = 1 << 20;

private:
    struct Connection;
    void acceptPending();
    void readFrom(quint64 id);
    Connection *find(quint64 id);
    // Forgets the connection, closing its socket unless that was taken out before.
    void drop(quint64 id);

    Answerer m_answerer;
    int m_fd = -1;
    QString m_path;
    // Which socket file is ours, to remove it at the end and no other.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    quint64 m_nextId = 1;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
};
