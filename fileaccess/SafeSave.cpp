#include "fileaccess/SafeSave.h"

#include "fileaccess/FileNames.h"
#include "fileaccess/SaveLeftovers.h"
#include "fileaccess/SystemCalls.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace fileaccess;

namespace {

// The file a link names, reached through the link's own name first, so that the kernel's link
// protections (a link of another user in a shared sticky folder) decide whether it may be
// followed at all; a link to a file still to be made makes it through its name the same way.
// The path found by reading the links must then lead to that very file, or nothing is written.
std::optional<QByteArray> throughLink(const QByteArray &name, int &error)
{
    int fd = openRetrying(name, O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = openRetrying(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    const Descriptor opened(fd);
    struct stat reached {};
    if (opened.get() < 0 || ::fstat(opened.get(), &reached) != 0) {
        error = errno;
        return std::nullopt;
    }
    const std::optional<QByteArray> target = followLinks(name, error);
    struct stat found {};
    if (!target)
        return std::nullopt;
    if (::lstat(target->constData(), &found) != 0 || found.st_dev != reached.st_dev || found.st_ino != reached.st_ino) {
        error = EAGAIN; // changed while we looked
        return std::nullopt;
    }
    return target;
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("%1 に保存できません。\r\n%2").arg(nativePath(path), reason);
}

// Extended attributes go with the content: an access control list, a tag a file manager put on.
// False when one cannot be put on the new file; the old file is then written in place.
bool copyAttributes(const QByteArray &from, int to)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    QByteArray names(static_cast<qsizetype>(size), Qt::Uninitialized);
    size = ::listxattr(from.constData(), names.data(), static_cast<size_t>(names.size()));
    if (size < 0)
        return false;
    for (const char *name = names.constData(); name < names.constData() + size; name += std::strlen(name) + 1) {
        ssize_t length = ::getxattr(from.constData(), name, nullptr, 0);
        QByteArray value(static_cast<qsizetype>(std::max<ssize_t>(length, 0)), Qt::Uninitialized);
        if (length > 0)
            length = ::getxattr(from.constData(), name, value.data(), static_cast<size_t>(value.size()));
        if (length < 0 || ::fsetxattr(to, name, value.constData(), static_cast<size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

// Atomic replace: a complete new file is written next to the old one and renamed over it, so
// a reader, a crash or a full disk sees either the old file or the new one. existing is the
// old file's status, or nullptr for a new file. Returns the error, or -1 when the folder will
// not take a new file and the old one may still be written in place.
int replaceAtomically(int folder, const QByteArray &target, const struct stat *existing, const QByteArray &bytes)
{
    const QByteArray name = nameOf(target);
    QByteArray temporary;
    // A new file gets the usual permissions less the umask; an old file's own are put on below.
    Descriptor fd(createTemporaryIn(folder, name, existing ? S_IRUSR | S_IWUSR : 0666, temporary));
    if (fd.get() < 0) {
        const int error = errno;
        return existing && (error == EACCES || error == EPERM || error == ENAMETOOLONG) ? -1 : error;
    }
    auto fail = [&](int error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return error;
    };
    if (existing) {
        // The group first: changing it may clear the set-id bits the mode then restores. The
        // new file's group is ours or the folder's; a group we may not give it means in place.
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0)
            return fail(errno);
        if (made.st_gid != existing->st_gid && ::fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
            fail(0);
            return -1;
        }
        if (::fchmod(fd.get(), existing->st_mode & 07777) != 0)
            return fail(errno);
        if (!copyAttributes(target, fd.get())) {
            fail(0);
            return -1;
        }
    }
    if (const int error = writeAllAt(fd.get(), bytes.constData(), bytes.size(), 0))
        return fail(error);
    // On the disk before it takes the old file's name; the data is what matters, as before.
    if (::fdatasync(fd.get()) != 0)
        return fail(errno);
    // Renamed while still open and locked, so that no cleanup can take it for a leftover.
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return fail(errno);
    if (const int error = fd.close())
        return error;
    return 0;
}

// Where the old content goes: next to the file when its folder takes it, otherwise in the
// temporary folder. Returns the copy's descriptor, locked, with its path in made; -1 on failure,
// with the error of the last place tried.
int copyAside(int targetFolder, const QByteArray &target, const QByteArray &old, QByteArray &made, int &error)
{
    const QByteArray temporaryFolder = QFile::encodeName(QDir::tempPath());
    const QByteArray name = nameOf(target);
    const QByteArray placeNames[] = {folderOf(target), temporaryFolder};
    const Descriptor otherFolder(openRetrying(temporaryFolder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int places[] = {targetFolder, otherFolder.get()};
    error = ENOENT;
    for (int i = 0; i < 2; ++i) {
        const int folder = places[i];
        if (folder < 0)
            continue;
        QByteArray temporary;
        // Only the one saving may read it: the content may be private.
        Descriptor fd(createTemporaryIn(folder, name, S_IRUSR | S_IWUSR, temporary));
        if (fd.get() < 0) {
            error = errno;
            continue;
        }
        error = writeAllAt(fd.get(), old.constData(), old.size(), 0);
        if (!error && ::fsync(fd.get()) != 0)
            error = errno;
        QByteArray copyName;
        if (!error)
            error = nameCopyAside(folder, temporary, name, copyName);
        if (!error) {
            made = placeNames[i] + '/' + copyName;
            return fd.release();
        }
        ::unlinkat(folder, temporary.constData(), 0);
    }
    return -1;
}

// Writes over the file itself, so that every name, the owner and the permissions stay. The old
// content is copied aside first and put back if the new one cannot be written.
std::optional<QString> writeInPlace(const QString &path, int folder, const QByteArray &target, const QByteArray &bytes)
{
    Descriptor fd(openRetrying(target, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0)
        return cannotWrite(path, FileErrorInWords(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return cannotWrite(path, FileErrorInWords(errno));
    if (!S_ISREG(st.st_mode))
        return cannotWrite(path, NotRegularFileReason());
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray old;
    if (const int error = readUpTo(fd.get(), std::numeric_limits<qint64>::max() - 1, st.st_size, old))
        return cannotWrite(path, QStringLiteral("元の内容を読めないため、書き込みませんでした: %1").arg(FileErrorInWords(error)));
    int copyError = 0;
    QByteArray copy;
    // Held open, and so locked, until the save is over.
    Descriptor copyHeld(copyAside(folder, target, old, copy, copyError));
    if (copyHeld.get() < 0)
        return cannotWrite(path, QStringLiteral("元の内容の控えを作れないため、書き込みませんでした: %1").arg(FileErrorInWords(copyError)));

    int error = writeAllAt(fd.get(), bytes.constData(), bytes.size(), 0);
    if (!error && ::ftruncate(fd.get(), bytes.size()) != 0)
        error = errno;
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (!error)
        error = fd.close();
    if (!error) {
        ::unlink(copy.constData());
        return std::nullopt;
    }

    // Put the old content back: its blocks are still the file's, so even a full disk takes it.
    bool restored = false;
    if (fd.get() >= 0) {
        restored = writeAllAt(fd.get(), old.constData(), old.size(), 0) == 0 && ::ftruncate(fd.get(), old.size()) == 0
            && ::fsync(fd.get()) == 0;
    }
    return cannotWrite(path, FileErrorInWords(error))
        + (restored ? QStringLiteral("\r\nﾌｧｲﾙは元の内容に戻しました。") : QStringLiteral("\r\nﾌｧｲﾙの内容は壊れている可能性があります。"))
        + QStringLiteral("\r\n元の内容の控えは %1 にあります。").arg(nativePath(QFile::decodeName(copy)));
}

// The write itself, once the name is known to be the file's own.
std::optional<QString> writeTo(const QString &path, int folder, const QByteArray &target, const QByteArray &bytes)
{
    struct stat st {};
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT)
            return cannotWrite(path, FileErrorInWords(errno));
        if (folder < 0)
            return cannotWrite(path, FileErrorInWords(errno));
        if (const int failure = replaceAtomically(folder, target, nullptr, bytes))
            return cannotWrite(path, FileErrorInWords(failure));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        return cannotWrite(path, S_ISDIR(st.st_mode) ? FileErrorInWords(EISDIR) : NotRegularFileReason());
    // A file the user may not write stays as it is, even where its folder would let it be replaced.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return cannotWrite(path, FileErrorInWords(errno));

    if (folder >= 0 && st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        const int failure = replaceAtomically(folder, target, &st, bytes);
        if (failure == 0)
            return std::nullopt;
        if (failure > 0)
            return cannotWrite(path, FileErrorInWords(failure));
        // The folder will not take a new file (or its group), or the name is too long for a
        // temporary one beside it: write the file itself.
    }
    return writeInPlace(path, folder, target, bytes);
}

} // namespace

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes, FileStamp *written)
{
    const std::optional<QByteArray> name = exactName(path);
    if (!name)
        return cannotWrite(path, inexactNameReason());
    if (name->isEmpty())
        return cannotWrite(path, FileErrorInWords(ENOENT));
    const bool link = isLink(*name);
    int error = 0;
    const std::optional<QByteArray> target = link ? throughLink(*name, error) : name;
    if (!target)
        return cannotWrite(path, FileErrorInWords(error));
    const Descriptor folder(openRetrying(folderOf(*target), O_PATH | O_DIRECTORY | O_CLOEXEC));

    std::optional<QString> failure = writeTo(path, folder.get(), *target, bytes);
    if (failure)
        return failure;
    if (folder.get() >= 0)
        removeStaleTemporaries(folder.get(), nameOf(*target));
    if (written) {
        struct stat st {};
        *written = ::stat(target->constData(), &st) == 0 ? stampOf(st, bytes, link) : FileStamp();
    }
    return std::nullopt;
}

std::optional<QString> LinkTarget(const QString &path)
{
    const std::optional<QByteArray> name = exactName(path);
    if (!name || name->isEmpty() || !isLink(*name))
        return std::nullopt;
    int error = 0;
    const std::optional<QByteArray> target = followLinks(*name, error);
    if (!target) {
        // A loop, or a part of the way we may not read: named as far as one step goes.
        QByteArray step(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(name->constData(), step.data(), static_cast<size_t>(step.size()));
        return QFile::decodeName(n > 0 ? step.left(n) : QByteArray());
    }
    return QFile::decodeName(*target);
}
