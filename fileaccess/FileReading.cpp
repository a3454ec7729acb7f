#include "fileaccess/FileReading.h"

#include "fileaccess/FileNames.h"
#include "fileaccess/SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileaccess;

namespace {

// Nanoseconds a file system's clock may stand still between two writes; a change within it can
// keep the old time (the kernel's coarse clock, a file system that keeps whole seconds).
constexpr qint64 kClockTickNs = qint64(2) * 1000 * 1000 * 1000;

} // namespace

ReadResult ReadWholeFile(const QString &path, qint64 limit)
{
    return ReadWholeFile(path, limit, nullptr);
}

ReadResult ReadWholeFile(const QString &path, qint64 limit, WorkProgress *progress)
{
    ReadResult result;
    auto fail = [&result](ReadFailure failure, const QString &why) {
        result.failure = failure;
        result.error = why;
        result.bytes.clear();
        return result;
    };
    const std::optional<QByteArray> exact = exactName(path);
    if (!exact)
        return fail(ReadFailure::CannotOpen, inexactNameReason());
    const QByteArray &name = *exact;
    const bool link = isLink(name);
    // Looked at before it is opened: opening a device may already do something, and a FIFO
    // would wait for a writer.
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        const int error = name.isEmpty() ? ENOENT : errno;
        return fail(error == ENOENT || error == ENOTDIR ? ReadFailure::Missing : ReadFailure::CannotOpen, FileErrorInWords(error));
    }
    if (!S_ISREG(st.st_mode))
        return fail(ReadFailure::CannotOpen, NotRegularFileReason());
    if (st.st_size > limit)
        return fail(ReadFailure::TooLarge, QStringLiteral("ﾌｧｲﾙが大きすぎます。"));

    // Non-blocking in case something else was put there in between; checked again once open.
    Descriptor fd(openRetrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return fail(ReadFailure::CannotOpen, FileErrorInWords(errno));
    if (::fstat(fd.get(), &st) != 0)
        return fail(ReadFailure::CannotOpen, FileErrorInWords(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ReadFailure::CannotOpen, NotRegularFileReason());
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    // The size is only a hint: the file may grow while it is read, and never past the limit.
    if (const int error = readUpTo(fd.get(), limit, st.st_size, result.bytes, progress))
        return fail(ReadFailure::CannotOpen, FileErrorInWords(error));
    if (result.bytes.size() > limit)
        return fail(ReadFailure::TooLarge, QStringLiteral("ﾌｧｲﾙが大きすぎます。"));
    result.stamp = stampOf(st, result.bytes, link);
    return result;
}

std::optional<FileIdentity> IdentityOf(const QString &path)
{
    const std::optional<QByteArray> name = exactName(path);
    struct stat st {};
    if (!name || name->isEmpty() || ::stat(name->constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

DiskState CompareWithDisk(const QString &path, const FileStamp &stamp)
{
    const std::optional<QByteArray> name = exactName(path);
    if (!name || name->isEmpty())
        return DiskState::Changed;
    struct stat st {};
    if (::stat(name->constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DiskState::Missing : DiskState::Changed;
    const FileStamp now = stampOf(st, QByteArray(), false);
    if (st.st_size != stamp.size || now.modifiedNs != stamp.modifiedNs)
        return DiskState::Changed;
    const bool sameFile = st.st_dev == stamp.device && st.st_ino == stamp.inode;
    // A change within the same tick of the file system's clock keeps the time.
    const bool sameTick = stamp.takenNs - stamp.modifiedNs < kClockTickNs;
    // The modification time can be put back (touch -r, cp -p, rsync -t); the status change time
    // cannot. It also moves with a new owner, mode or name, so a move alone is not a change yet.
    const bool statusKept = stamp.changedNs == 0 || now.changedNs == stamp.changedNs;
    if (sameFile && !sameTick && statusKept)
        return DiskState::Same;
    if (stamp.hash.isEmpty())
        return sameFile && statusKept ? DiskState::Same : DiskState::Changed;
    const ReadResult again = ReadWholeFile(path, stamp.size);
    if (!again.ok())
        return DiskState::Changed;
    return again.stamp.hash == stamp.hash ? DiskState::Same : DiskState::Changed;
}
