#pragma once

#include "recovery/RecoveryCopy.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <memory>
#include <optional>

class QLockFile;
class QThread;

// The recovery copies of one running editor, on disk. Every editor keeps its copies in a folder
// of its own under the recovery folder, marked by a lock file beside it while it runs:
//   <folder>/<session>.lock    held by the running editor
//   <folder>/<session>/document-<key>.recovery
// Nothing is created before the first copy is written. The folders are the user's alone (0700),
// the copies too (0600), whatever the umask. Copies are written by a worker thread,
// through the one write path, so the interface never waits for the disk; a kill mid-write leaves
// the previous copy whole.
class RecoveryStore : public QObject {
    Q_OBJECT
public:
    explicit RecoveryStore(QString folder);
    // Waits for the worker but leaves the copies, as an editor that did not end normally would.
    ~RecoveryStore() override;

    // The per-user place: the generic data location's Veltrin/recovery.
    static QString DefaultFolder();

    QString Folder() const { return m_folder; }
    QString SessionFolder() const;
    QString CopyPath(int key) const;

    // Replaces the copy for key; a copy still waiting for the worker is dropped for the newer one.
    // False, with WriteFailed, when the folder is not fit for copies (nothing is written then).
    bool Write(int key, RecoveryCopy copy);
    void Remove(int key);
    bool HasCopy(int key) const { return m_onDisk.count(key) > 0; }
    // Returns once everything asked so far is on disk (or has failed).
    void WaitForWrites();
    // The editor ends normally: every copy, the session folder and the lock go.
    void EndNormally();

    // A copy left by an editor that did not end normally.
    struct LeftCopy {
        QString file;                     // where it lies
        std::optional<RecoveryCopy> copy; // empty when damaged or unreadable
        QString error;                    // why, when damaged
        QString movedTo;                  // where a damaged copy is put aside
    };
    // The copies of every editor whose lock is stale, in the order they were made. Their locks
    // are taken over, so another editor starting now leaves them alone. Called at start: the
    // folder and what is in it are tightened to the user alone first.
    QList<LeftCopy> ClaimLeftCopies();
    // Forgets the claimed copies after this editor's own copies asked for so far are on disk:
    // damaged ones are put aside in <folder>/damaged, the rest are removed.
    void DiscardClaimed();
    // Gives the claimed copies back untouched, to be offered again at a later start; only the
    // damaged ones are put aside, as they were reported already.
    void ReleaseClaimed();

signals:
    // A copy could not be written (emitted from the worker thread).
    void WriteFailed(const QString &reason);

private:
    struct Claimed;
    // The folder made or checked: the user's own, closed to others; else the problem in words.
    std::optional<QString> makeFolder() const;
    bool ensureSession();
    void forgetClaimed(bool removeWhole);
    void startWorker();
    template <typename Job> void post(Job job);

    QString m_folder;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QThread> m_thread;
    QObject *m_worker = nullptr; // lives in m_thread
    std::set<int> m_onDisk;
    // The newest copy per key not yet taken by the worker.
    QMutex m_pendingMutex;
    std::map<int, RecoveryCopy> m_pending;
    std::shared_ptr<QList<std::shared_ptr<Claimed>>> m_claimed;
};
