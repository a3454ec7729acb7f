#include "fileaccess/SaveLeftovers.h"

#include "fileaccess/SystemCalls.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileaccess {

const char kRandomLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kRandomLength = 6;

QByteArray randomLetters()
{
    QByteArray letters;
    for (int i = 0; i < kRandomLength; ++i)
        letters += kRandomLetters[QRandomGenerator::global()->bounded(int(sizeof kRandomLetters - 1))];
    return letters;
}

// Temporary files of a save are named ".<name>.korvi-XXXXXX", or ".korvi-XXXXXX" where the name
// is too long for that. Such a file is ours beyond doubt, and it is held locked for as long as
// its save runs, so one that is not locked was left by a save that never finished.
const QByteArray kTemporaryMark = QByteArrayLiteral("korvi-");

QByteArray longTemporaryPrefix(const QByteArray &name)
{
    return '.' + name + '.' + kTemporaryMark;
}

QByteArray shortTemporaryPrefix()
{
    return '.' + kTemporaryMark;
}

bool endsWithRandomLetters(const QByteArray &entry, qsizetype prefixLength)
{
    if (entry.size() != prefixLength + kRandomLength)
        return false;
    for (qsizetype i = prefixLength; i < entry.size(); ++i) {
        if (!std::strchr(kRandomLetters, entry[i]) || entry[i] == '\0')
            return false;
    }
    return true;
}

bool isOurTemporaryOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray ownPrefix = longTemporaryPrefix(name);
    const QByteArray shortPrefix = shortTemporaryPrefix();
    return (entry.startsWith(ownPrefix) && endsWithRandomLetters(entry, ownPrefix.size()))
        || (entry.startsWith(shortPrefix) && endsWithRandomLetters(entry, shortPrefix.size()));
}

// The old content of a file written in place is kept aside until the write is complete, as
// <name>.korvi-orig-XXXXXX (korvi-orig-XXXXXX where the name is too long for that). It is written
// under a temporary name of a save, so that a kill leaves no partial copy under a name that looks
// whole, and is held locked until the save ends: one that is not locked was left by a save that
// was killed, and is offered at the next open of the file (LeftCopiesOf).
const QByteArray kCopyMark = QByteArrayLiteral("korvi-orig-");

QByteArray longCopyPrefix(const QByteArray &name)
{
    return name + '.' + kCopyMark;
}

// Made in the folder itself (not by a path), so that a path near the system's limit still takes
// a temporary name longer than its own.
int createTemporaryIn(int folder, const QByteArray &name, mode_t mode, QByteArray &made)
{
    for (const QByteArray &prefix : {longTemporaryPrefix(name), shortTemporaryPrefix()}) {
        int fd = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            made = prefix + randomLetters();
            do
                fd = ::openat(folder, made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            while (fd < 0 && errno == EINTR);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        if (fd >= 0) {
            // Marks it as in use until it is renamed or this process ends, however it ends.
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != ENAMETOOLONG)
            return -1;
    }
    return -1;
}

// Whether the entry in folder is a leftover of a save of ours that never finished: a regular
// file, ours by owner, with one name, and not locked by a save that runs.
bool isLeftOver(int folder, const QByteArray &entry)
{
    const Descriptor fd(::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_nlink == 1 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

QList<QByteArray> entriesOf(int folder)
{
    QList<QByteArray> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return names;
    }
    while (const dirent *entry = ::readdir(entries))
        names << QByteArray(entry->d_name);
    ::closedir(entries);
    return names;
}

// Removes temporary files of earlier saves of this file that never finished. Copies aside of
// the old content stay: they may be the only copy of the old text, and go only once the user
// has chosen what to do with them (see LeftCopiesOf).
void removeStaleTemporaries(int folder, const QByteArray &name)
{
    for (const QByteArray &found : entriesOf(folder)) {
        if (isOurTemporaryOf(found, name) && isLeftOver(folder, found))
            ::unlinkat(folder, found.constData(), 0);
    }
}

// Gives the complete temporary file in folder a name of a copy aside, never over another file.
// 0 or the error; made receives the name.
int nameCopyAside(int folder, const QByteArray &temporary, const QByteArray &name, QByteArray &made)
{
    int error = EEXIST;
    for (const QByteArray &prefix : {longCopyPrefix(name), kCopyMark}) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            made = prefix + randomLetters();
            if (::renameat2(folder, temporary.constData(), folder, made.constData(), RENAME_NOREPLACE) == 0)
                return 0;
            error = errno;
            // A file system that cannot refuse to replace: a second name cannot replace either.
            if (error == EINVAL || error == ENOSYS) {
                if (::linkat(folder, temporary.constData(), folder, made.constData(), 0) == 0) {
                    ::unlinkat(folder, temporary.constData(), 0);
                    return 0;
                }
                error = errno;
            }
            if (error != EEXIST)
                break;
        }
        if (error != ENAMETOOLONG)
            return error;
    }
    return error;
}

} // namespace fileaccess

using namespace fileaccess;

namespace {

// Whether entry is named as a temporary or a copy aside of any file's save.
bool isAnySaveLeftOver(const QByteArray &entry)
{
    const auto hasSuffix = [&entry](const QByteArray &mark) {
        const qsizetype at = entry.size() - kRandomLength - mark.size();
        return at >= 0 && entry.mid(at, mark.size()) == mark && endsWithRandomLetters(entry, at + mark.size())
            && (at == 0 || entry[at - 1] == '.');
    };
    // ".<name>.korvi-XXXXXX" or ".korvi-XXXXXX"; "<name>.korvi-orig-XXXXXX" or "korvi-orig-XXXXXX".
    return (entry.startsWith('.') && hasSuffix(kTemporaryMark))
        || hasSuffix(kCopyMark);
}

} // namespace

QStringList LeftCopiesOf(const QString &path)
{
    QStringList copies;
    const std::optional<QByteArray> name = exactName(path);
    if (!name || name->isEmpty())
        return copies;
    int error = 0;
    const std::optional<QByteArray> target = followLinks(*name, error);
    if (!target)
        return copies;
    const QByteArray folderName = folderOf(*target);
    const Descriptor folder(openRetrying(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return copies;
    const QByteArray prefix = longCopyPrefix(nameOf(*target));
    QList<QPair<qint64, QByteArray>> found;
    for (const QByteArray &entry : entriesOf(folder.get())) {
        struct stat st {};
        if (entry.startsWith(prefix) && endsWithRandomLetters(entry, prefix.size()) && isLeftOver(folder.get(), entry)
            && ::fstatat(folder.get(), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            found.append({qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, entry});
    }
    std::sort(found.begin(), found.end());
    for (const auto &[time, entry] : std::as_const(found))
        copies << QFile::decodeName(folderName + '/' + entry);
    return copies;
}

bool RemoveLeftCopy(const QString &copy)
{
    const QByteArray name = QFile::encodeName(copy);
    const Descriptor folder(openRetrying(folderOf(name), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray entry = nameOf(name);
    if (folder.get() < 0 || !entry.contains(kCopyMark) || !isLeftOver(folder.get(), entry))
        return false;
    return ::unlinkat(folder.get(), entry.constData(), 0) == 0;
}

QStringList RemoveLeftSaveFiles(const QString &folder)
{
    QStringList removed;
    const QByteArray folderName = QFile::encodeName(folder);
    const Descriptor fd(openRetrying(folderName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return removed;
    for (const QByteArray &entry : entriesOf(fd.get())) {
        if (isAnySaveLeftOver(entry) && isLeftOver(fd.get(), entry) && ::unlinkat(fd.get(), entry.constData(), 0) == 0)
            removed << QFile::decodeName(folderName + '/' + entry);
    }
    return removed;
}
