#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LocalChannelServer;
class QThread;

// One editor per user and display. All documents live in one frame, so a second start (a second
// "Open with" from a file manager) hands its files to the editor that runs already and ends,
// instead of putting a second frame on top of the first that then races it for pset.txt and the
// recent list.
namespace SingleInstance {

// What tells one display from another, as a file name: "x11-:0", "wayland-wayland-0". Empty when
// the program does not run on a display the user sees (offscreen, a platform of its own choice).
QString DisplayKey(const QByteArray &qpaPlatform, const QByteArray &display, const QByteArray &waylandDisplay);

// The socket of the editor on this user's display, in the user's private runtime folder; empty
// when there is no such place.
std::optional<QString> SocketPath(const QByteArray &runtimeFolder, const QString &displayKey);
// The same, from the environment of this process.
std::optional<QString> SocketPathHere();

QByteArray EncodeRequest(const QStringList &files);
std::optional<QStringList> DecodeRequest(const QByteArray &message);
QByteArray AcceptedReply();

// Hands the files (absolute paths) to the editor listening at socketPath. True when it took
// them; false when none listens there or it did not answer within timeoutMs.
bool HandOver(const QString &socketPath, const QStringList &files, int timeoutMs = 1000);

} // namespace SingleInstance

// The running editor's side: takes the files of later starts. It listens and answers on a
// thread of its own, so that a later start is answered at once even while the window is busy
// (a long Replace All, a print waiting): it hands its files over instead of starting a second
// editor, and they are opened once the window is free.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // The failure in words; the editor then runs on, only without taking later starts' files.
    std::optional<QString> Listen(const QString &socketPath);
    // No more files are taken; the socket goes.
    void Stop();
    bool Listening() const;

signals:
    // A later start's files, after it has been answered.
    void FilesRequested(const QStringList &files);

private:
    std::unique_ptr<QThread> m_thread;
    LocalChannelServer *m_server = nullptr; // lives in m_thread
    bool m_listening = false;
};
