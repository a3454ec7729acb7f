#include "fileaccess/FileStamp.h"

#include "fileaccess/FileReading.h"
#include "fileaccess/SystemCalls.h"

#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

using namespace fileaccess;

namespace {

// Nanoseconds a file system's clock may stand still between two writes; a change within it can
// keep the old time (the kernel's coarse clock, a file system that keeps whole seconds).
constexpr qint64 kClockTickNs = qint64(2) * 1000 * 1000 * 1000;
// Content up to this size is hashed, to be compared where size and time cannot tell.
constexpr qint64 kHashedUpTo = qint64(64) << 20;

// The content's hash, the same in every run: a stamp kept in a recovery copy is compared after
// the editor starts again. (Qt's seeded hashes take a seed of their own per process; seed 0 is
// the fixed one.) It only tells one reading of a file from a later one, never guards against a
// file made to collide (whoever can write it can change it anyway), so a fast hash serves: a
// 20 MB file is hashed in milliseconds, where a cryptographic hash would add a tenth of a second
// to opening it.
QByteArray contentHash(const QByteArray &bytes)
{
    const quint64 hash = quint64(qHashBits(bytes.constData(), size_t(bytes.size()), 0));
    QByteArray out(sizeof hash, Qt::Uninitialized);
    qToLittleEndian(hash, out.data());
    return out;
}

qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

qint64 changedNs(const struct stat &st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

} // namespace

namespace fileaccess {

FileStamp stampOf(const struct stat &st, const QByteArray &bytes, bool link)
{
    FileStamp stamp;
    stamp.link = link;
    stamp.size = st.st_size;
    stamp.modifiedNs = modifiedNs(st);
    stamp.changedNs = changedNs(st);
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    if (bytes.size() == st.st_size && bytes.size() <= kHashedUpTo)
        stamp.hash = contentHash(bytes);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.takenNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    return stamp;
}

} // namespace fileaccess

DiskState CompareWithDisk(const QString &path, const FileStamp &stamp)
{
    const std::optional<QByteArray> name = exactName(path);
    if (!name || name->isEmpty())
        return DiskState::Changed;
    struct stat st {};
    if (::stat(name->constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DiskState::Missing : DiskState::Changed;
    if (st.st_size != stamp.size || modifiedNs(st) != stamp.modifiedNs)
        return DiskState::Changed;
    const bool sameFile = st.st_dev == stamp.device && st.st_ino == stamp.inode;
    // A change within the same tick of the file system's clock keeps the time.
    const bool sameTick = stamp.takenNs - stamp.modifiedNs < kClockTickNs;
    // The modification time can be put back (touch -r, cp -p, rsync -t); the status change time
    // cannot. It also moves with a new owner, mode or name, so a move alone is not a change yet.
    const bool statusKept = stamp.changedNs == 0 || changedNs(st) == stamp.changedNs;
    if (sameFile && !sameTick && statusKept)
        return DiskState::Same;
    if (stamp.hash.isEmpty())
        return sameFile && statusKept ? DiskState::Same : DiskState::Changed;
    const ReadResult now = ReadWholeFile(path, stamp.size);
    if (!now.ok())
        return DiskState::Changed;
    return now.stamp.hash == stamp.hash ? DiskState::Same : DiskState::Changed;
}

QByteArray FileStampText(const FileStamp &stamp)
{
    QByteArray text = "size=" + QByteArray::number(stamp.size) + " modified=" + QByteArray::number(stamp.modifiedNs)
        + " changed=" + QByteArray::number(stamp.changedNs) + " device=" + QByteArray::number(stamp.device) + " inode=" + QByteArray::number(stamp.inode)
        + " taken=" + QByteArray::number(stamp.takenNs);
    if (!stamp.hash.isEmpty())
        text += " hash=" + stamp.hash.toHex();
    if (stamp.link)
        text += " link=1";
    return text;
}

std::optional<FileStamp> FileStampFromText(QByteArrayView text)
{
    FileStamp stamp;
    bool haveSize = false;
    for (const QByteArrayView field : QByteArray(text.data(), text.size()).split(' ')) {
        const qsizetype eq = field.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArrayView name = field.first(eq);
        const QByteArray value = field.sliced(eq + 1).toByteArray();
        bool ok = false;
        if (name == "size") {
            stamp.size = value.toLongLong(&ok);
            haveSize = ok && stamp.size >= 0;
        } else if (name == "modified") {
            stamp.modifiedNs = value.toLongLong(&ok);
        } else if (name == "changed") {
            // Absent from stamps kept before it was: 0, not compared.
            stamp.changedNs = value.toLongLong(&ok);
        } else if (name == "device") {
            stamp.device = value.toULongLong(&ok);
        } else if (name == "inode") {
            stamp.inode = value.toULongLong(&ok);
        } else if (name == "taken") {
            stamp.takenNs = value.toLongLong(&ok);
        } else if (name == "link") {
            stamp.link = value.toInt(&ok) != 0;
        } else if (name == "hash") {
            stamp.hash = QByteArray::fromHex(value);
            ok = true;
        } else {
            ok = true; // a field of a later version
        }
        // A damaged field must not pass for a value: the stamp would then match a file it never saw.
        if (!ok)
            return std::nullopt;
    }
    if (!haveSize)
        return std::nullopt;
    return stamp;
}
