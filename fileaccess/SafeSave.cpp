#include "fileaccess/SafeSave.h"

#include "desktop/LongWork.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The longest chain of links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Closes the descriptor whichever way the routine ends, unless handed back with release().
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor over, open.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports the error of close itself (a delayed write failure shows up here).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// open() that retries an interrupted call.
int openRetrying(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of bytes at offset; 0 or the error.
int writeAllAt(int fd, const char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// Reads from the current offset until the end or limit + 1 bytes, whichever comes first.
// How much one read takes when someone follows the progress: a bar that moves, a cancel that
// comes soon.
constexpr qint64 kReportedStep = qint64(4) << 20;

int readUpTo(int fd, qint64 limit, qint64 sizeHint, QByteArray &out, WorkProgress *progress = nullptr)
{
    const qint64 cap = limit + 1;
    qint64 want = std::min(cap, std::max<qint64>(sizeHint, 0) + 1);
    out = QByteArray(static_cast<qsizetype>(want), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got >= cap)
                break;
            // The file grew since its size was taken: take more room, never beyond the cap.
            out.resize(static_cast<qsizetype>(std::min(cap, std::max<qint64>(got * 2, 4096))));
        }
        qint64 chunk = out.size() - got;
        if (progress) {
            if (progress->CancelRequested()) {
                out.clear();
                return ECANCELED;
            }
            progress->Report(got, sizeHint > 0 ? sizeHint : -1);
            chunk = std::min(chunk, kReportedStep);
        }
        const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            out.clear();
            return error;
        }
        if (n == 0)
            break;
        got += n;
    }
    out.resize(static_cast<qsizetype>(got));
    return 0;
}

// The file a path finally names once every link is followed; the path itself when it does not
// exist yet (a new file, or a link to a file still to be made).
std::optional<QByteArray> followLinks(const QByteArray &path, int &error)
{
    QByteArray current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno == ENOENT)
                return current;
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        QByteArray target(static_cast<qsizetype>(std::max<off_t>(st.st_size, 0)) + 256, Qt::Uninitialized);
        const ssize_t n = ::readlink(current.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        target.resize(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target.prepend(slash >= 0 ? current.left(slash + 1) : QByteArray());
        }
        current = target;
    }
    error = ELOOP;
    return std::nullopt;
}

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

QByteArray folderOf(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : file.left(slash);
}

QByteArray nameOf(const QByteArray &file)
{
    return file.mid(file.lastIndexOf('/') + 1);
}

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

// A name is used only when its text and its bytes say the same: a byte that is no character
// becomes U+FFFD as text, and U+FFFD goes back to disk as other bytes, naming another file.
std::optional<QByteArray> exactName(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (QFile::decodeName(name) != path)
        return std::nullopt;
    return name;
}

QString inexactNameReason()
{
    return QStringLiteral("ﾌｧｲﾙ名にｼｽﾃﾑの文字ｺｰﾄﾞで表せない文字があります。");
}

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

bool isLink(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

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
            found.append({modifiedNs(st), entry});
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
