#include "fileaccess/FileReading.h"

#include "fileaccess/FileNames.h"
#include "fileaccess/SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileaccess;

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
