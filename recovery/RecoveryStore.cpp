#include "recovery/RecoveryStore.h"

#include "fileaccess/FileReading.h"
#include "fileaccess/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

const QString kSuffix = QStringLiteral(".recovery");
const QString kDamaged = QStringLiteral("damaged");
// A text area cannot hold more than this; a larger file is not one of our copies.
constexpr qint64 kReadLimit = qint64(1) << 31;

// A lock that only a dead process leaves behind counts as stale: however long an editor runs,
// its lock stays live.
std::unique_ptr<QLockFile> takeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

int keyOf(const QString &fileName)
{
    return fileName.mid(9, fileName.size() - 9 - kSuffix.size()).toInt(); // document-<key>.recovery
}

} // namespace

struct RecoveryStore::Claimed {
    QString folder;
    std::unique_ptr<QLockFile> lock;
    QList<QPair<QString, QString>> damaged; // from, to
};

RecoveryStore::RecoveryStore(QString folder)
    : m_folder(std::move(folder))
    , m_session(QStringLiteral("%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
    , m_thread(std::make_unique<QThread>())
    , m_claimed(std::make_shared<QList<std::shared_ptr<Claimed>>>())
{
    m_thread->setObjectName(QStringLiteral("recovery copies"));
    m_worker = new QObject;
    // The thread starts with the first job: most runs write no copy for a long while, some
    // never, and an idle thread costs every run its stack and its own heap.
    m_worker->moveToThread(m_thread.get());
}

RecoveryStore::~RecoveryStore()
{
    if (!m_thread->isRunning()) {
        delete m_worker;
        return;
    }
    // Copies already asked for still reach the disk: they are what a next start offers back.
    // Quitting from inside the queue: a quit from here could leave jobs behind unrun.
    post([worker = m_worker] {
        delete worker;
        QThread::currentThread()->quit();
    });
    m_thread->wait();
}

QString RecoveryStore::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Veltrin/recovery"));
}

QString RecoveryStore::SessionFolder() const
{
    return QDir(m_folder).filePath(m_session);
}

QString RecoveryStore::CopyPath(int key) const
{
    return QDir(SessionFolder()).filePath(QStringLiteral("document-%1").arg(key) + kSuffix);
}

void RecoveryStore::startWorker()
{
    if (!m_thread->isRunning())
        m_thread->start(QThread::LowPriority);
}

template <typename Job> void RecoveryStore::post(Job job)
{
    startWorker();
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

std::optional<QString> RecoveryStore::makeFolder() const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString ownedFrom = !data.isEmpty() && m_folder.startsWith(data + QLatin1Char('/')) ? data : QString();
    return MakePrivateFolder(m_folder, ownedFrom);
}

bool RecoveryStore::ensureSession()
{
    if (m_lock)
        return true;
    // The lock comes before the folder: an editor starting meanwhile sees a live lock beside it.
    // The copies hold unsaved text, the user's alone, whatever the umask; under the data folder
    // every folder of ours is checked, so that nobody else can have put one of theirs in its place.
    std::optional<QString> problem = makeFolder();
    const QString lockPath = m_folder + QLatin1Char('/') + m_session + QStringLiteral(".lock");
    if (!problem && !(m_lock = takeLock(lockPath)))
        problem = QString();
    // The lock file holds nothing private, but no file of ours is open to others.
    if (!problem)
        problem = MakePrivateFile(lockPath);
    if (problem) {
        m_lock.reset();
        QString message = QStringLiteral("%1 に復元用ｺﾋﾟｰを置けません。").arg(QDir::toNativeSeparators(m_folder));
        if (!problem->isEmpty())
            message += QStringLiteral("\r\n") + *problem;
        emit WriteFailed(message);
        return false;
    }
    return true;
}

bool RecoveryStore::Write(int key, RecoveryCopy copy)
{
    // Nothing is written while the folder is not the user's own; the next copy tries again.
    if (!ensureSession())
        return false;
    m_onDisk.insert(key);
    {
        QMutexLocker locker(&m_pendingMutex);
        m_pending[key] = std::move(copy);
    }
    post([this, key, path = CopyPath(key), session = SessionFolder()] {
        std::optional<RecoveryCopy> copy;
        {
            QMutexLocker locker(&m_pendingMutex);
            auto it = m_pending.find(key);
            if (it == m_pending.end())
                return; // a newer request took it, or it was removed
            copy = std::move(it->second);
            m_pending.erase(it);
        }
        if (const auto problem = MakePrivateFolder(session)) {
            emit WriteFailed(QStringLiteral("%1 に復元用ｺﾋﾟｰを置けません。\r\n%2").arg(QDir::toNativeSeparators(session), *problem));
            return;
        }
        if (const auto failure = WritePrivateFile(path, EncodeRecoveryCopy(*copy)))
            emit WriteFailed(*failure);
    });
    return true;
}

void RecoveryStore::Remove(int key)
{
    if (!m_onDisk.erase(key))
        return;
    {
        QMutexLocker locker(&m_pendingMutex);
        m_pending.erase(key);
    }
    post([path = CopyPath(key)] { QFile::remove(path); });
}

void RecoveryStore::WaitForWrites()
{
    if (!m_thread->isRunning())
        return; // nothing was ever asked
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void RecoveryStore::EndNormally()
{
    {
        QMutexLocker locker(&m_pendingMutex);
        m_pending.clear();
    }
    m_onDisk.clear();
    WaitForWrites();
    if (!m_lock)
        return;
    QDir(SessionFolder()).removeRecursively();
    m_lock.reset(); // unlocks and removes the lock file
    QDir().rmdir(m_folder); // only when no other editor has copies there
}

QList<RecoveryStore::LeftCopy> RecoveryStore::ClaimLeftCopies()
{
    QList<LeftCopy> left;
    const QDir root(m_folder);
    if (!root.exists())
        return left;
    // Copies planted by someone else would come back as the user's own text: none is read from
    // a folder that is not the user's alone.
    if (const std::optional<QString> problem = makeFolder()) {
        emit WriteFailed(QStringLiteral("%1 の復元用ｺﾋﾟｰを読みません。\r\n%2").arg(QDir::toNativeSeparators(m_folder), *problem));
        return left;
    }
    // Copies and folders an older version left open to others become the user's alone.
    TightenPrivateFolder(m_folder);
    // A session is known by its folder or by its lock, whichever is left.
    QStringList sessions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &lockName : root.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden))
        sessions << lockName.chopped(5);
    sessions.removeDuplicates();
    sessions.removeAll(kDamaged);
    sessions.removeAll(m_session);
    sessions.sort();

    for (const QString &session : sessions) {
        auto claimed = std::make_shared<Claimed>();
        claimed->lock = takeLock(root.filePath(session + QStringLiteral(".lock")));
        if (!claimed->lock)
            continue; // a running editor's
        claimed->folder = root.filePath(session);
        // System entries too (a FIFO, a broken link): they are reported as unreadable, not passed over.
        QStringList names = QDir(claimed->folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::System | QDir::Hidden);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return keyOf(a) < keyOf(b); });
        for (const QString &name : names) {
            LeftCopy item;
            item.file = QDir(claimed->folder).filePath(name);
            const ReadResult read = ReadWholeFile(item.file, kReadLimit);
            if (read.ok()) {
                auto decoded = DecodeRecoveryCopy(read.bytes);
                if (auto *copy = std::get_if<RecoveryCopy>(&decoded))
                    item.copy = std::move(*copy);
                else
                    item.error = std::get<QString>(decoded);
            } else {
                item.error = read.failure == ReadFailure::TooLarge ? QStringLiteral("大きすぎます。") : read.error;
            }
            if (!item.copy) {
                item.movedTo = root.filePath(kDamaged + QLatin1Char('/') + session + QLatin1Char('-') + name);
                claimed->damaged.append({item.file, item.movedTo});
            }
            left << item;
        }
        m_claimed->append(claimed);
    }
    return left;
}

void RecoveryStore::DiscardClaimed()
{
    forgetClaimed(true);
}

void RecoveryStore::ReleaseClaimed()
{
    forgetClaimed(false);
}

void RecoveryStore::forgetClaimed(bool removeWhole)
{
    if (m_claimed->isEmpty())
        return;
    // Behind this editor's own copies in the queue: the restored documents are safe on disk
    // before the copies they came from go.
    post([claimed = std::exchange(m_claimed, std::make_shared<QList<std::shared_ptr<Claimed>>>()), root = m_folder,
          removeWhole] {
        for (const auto &session : *claimed) {
            bool keep = false;
            for (const auto &[from, to] : session->damaged) {
                MakePrivateFolder(QFileInfo(to).absolutePath());
                QFile::remove(to);
                // A damaged copy that cannot be put aside keeps its folder, to be reported again.
                if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
                    keep = true;
            }
            if (removeWhole && !keep)
                QDir(session->folder).removeRecursively();
            // Unlocked, the copies left are an ended editor's again: the next start finds them.
            session->lock.reset();
        }
    });
}
