#include "desktop/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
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

QString notRegularReason()
{
    return QStringLiteral("通常のﾌｧｲﾙではありません (ﾌｫﾙﾀﾞ、FIFO、ﾃﾞﾊﾞｲｽなど)。");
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
int readUpTo(int fd, qint64 limit, qint64 sizeHint, QByteArray &out)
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
        const ssize_t n = ::read(fd, out.data() + got, static_cast<size_t>(out.size() - got));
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

// A new file of our own next to nothing else: prefix + six random letters + suffix, made with
// O_EXCL so that nothing already there is ever touched.
int createUnique(const QByteArray &prefix, const QByteArray &suffix, mode_t mode, QByteArray &made)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        name += suffix;
        const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            made = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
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
int replaceAtomically(const QByteArray &target, const struct stat *existing, const QByteArray &bytes)
{
    QByteArray temporary;
    // A new file gets the usual permissions less the umask; an old file's own are put on below.
    Descriptor fd(createUnique(folderOf(target) + '/' + '.' + nameOf(target) + '.', QByteArray(),
                               existing ? S_IRUSR | S_IWUSR : 0666, temporary));
    if (fd.get() < 0) {
        const int error = errno;
        return existing && (error == EACCES || error == EPERM) ? -1 : error;
    }
    auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return error;
    };
    if (existing) {
        // The group first: changing it may clear the set-id bits the mode then restores. The
        // new file's group is ours or the folder's; a group we may not give it means in place.
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0)
            return fail(errno);
        if (made.st_gid != existing->st_gid && ::fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
            fd.close();
            fail(0);
            return -1;
        }
        if (::fchmod(fd.get(), existing->st_mode & 07777) != 0)
            return fail(errno);
        if (!copyAttributes(target, fd.get())) {
            fd.close();
            fail(0);
            return -1;
        }
    }
    if (const int error = writeAllAt(fd.get(), bytes.constData(), bytes.size(), 0))
        return fail(error);
    // On the disk before it takes the old file's name; the data is what matters, as before.
    if (::fdatasync(fd.get()) != 0)
        return fail(errno);
    if (const int error = fd.close())
        return fail(error);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return 0;
}

// Where the old content of a file written in place is kept until the write is complete: next
// to the file when its folder takes it, otherwise in the temporary folder. Empty on failure,
// with the error of the last place tried.
QByteArray copyAside(const QByteArray &target, const QByteArray &old, int &error)
{
    const QByteArray places[] = {target + ".orig-", QFile::encodeName(QDir::tempPath()) + '/' + nameOf(target) + ".orig-"};
    for (const QByteArray &prefix : places) {
        QByteArray made;
        // Only the one saving may read it: the content may be private.
        Descriptor fd(createUnique(prefix, QByteArray(), S_IRUSR | S_IWUSR, made));
        if (fd.get() < 0) {
            error = errno;
            continue;
        }
        error = writeAllAt(fd.get(), old.constData(), old.size(), 0);
        if (!error && ::fsync(fd.get()) != 0)
            error = errno;
        if (!error)
            error = fd.close();
        if (!error)
            return made;
        ::unlink(made.constData());
    }
    return QByteArray();
}

// Writes over the file itself, so that every name, the owner and the permissions stay. The old
// content is copied aside first and put back if the new one cannot be written.
std::optional<QString> writeInPlace(const QString &path, const QByteArray &target, const QByteArray &bytes)
{
    Descriptor fd(openRetrying(target, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0)
        return cannotWrite(path, FileErrorInWords(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return cannotWrite(path, FileErrorInWords(errno));
    if (!S_ISREG(st.st_mode))
        return cannotWrite(path, notRegularReason());
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray old;
    if (const int error = readUpTo(fd.get(), std::numeric_limits<qint64>::max() - 1, st.st_size, old))
        return cannotWrite(path, QStringLiteral("元の内容を読めないため、書き込みませんでした: %1").arg(FileErrorInWords(error)));
    int copyError = 0;
    const QByteArray copy = copyAside(target, old, copyError);
    if (copy.isEmpty())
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

} // namespace

QString FileErrorInWords(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ﾃﾞｨｽｸの空き容量が足りません。");
    case EDQUOT:
        return QStringLiteral("ﾃﾞｨｽｸの使用量の制限 (ｸｫｰﾀ) を超えました。");
    case EFBIG:
        return QStringLiteral("ﾌｧｲﾙの大きさの制限を超えました。");
    case EACCES:
    case EPERM:
        return QStringLiteral("ｱｸｾｽが許可されていません。");
    case EROFS:
        return QStringLiteral("読み取り専用のﾌｧｲﾙｼｽﾃﾑです。");
    case ENOENT:
        return QStringLiteral("ﾌｧｲﾙまたはﾌｫﾙﾀﾞが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("ﾊﾟｽの途中にﾌｫﾙﾀﾞでないものがあります。");
    case EISDIR:
        return QStringLiteral("ﾌｫﾙﾀﾞです。");
    case ENAMETOOLONG:
        return QStringLiteral("ﾌｧｲﾙ名が長すぎます。");
    case ELOOP:
        return QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸが多すぎるか、循環しています。");
    case EIO:
        return QStringLiteral("ﾃﾞｨｽｸの読み書きでｴﾗｰが起きました。");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("ﾌｧｲﾙが使用中です。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているﾌｧｲﾙが多すぎます。");
    case ENOMEM:
        return QStringLiteral("ﾒﾓﾘが足りません。");
    case ENXIO:
    case ENODEV:
        return notRegularReason();
    default:
        return QStringLiteral("ｼｽﾃﾑｴﾗｰ %1 (%2)。").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

ReadResult ReadWholeFile(const QString &path, qint64 limit)
{
    ReadResult result;
    auto fail = [&result](ReadFailure failure, const QString &why) {
        result.failure = failure;
        result.error = why;
        result.bytes.clear();
        return result;
    };
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already do something, and a FIFO
    // would wait for a writer.
    struct stat st {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        const int error = name.isEmpty() ? ENOENT : errno;
        return fail(error == ENOENT || error == ENOTDIR ? ReadFailure::Missing : ReadFailure::CannotOpen, FileErrorInWords(error));
    }
    if (!S_ISREG(st.st_mode))
        return fail(ReadFailure::CannotOpen, notRegularReason());
    if (st.st_size > limit)
        return fail(ReadFailure::TooLarge, QStringLiteral("ﾌｧｲﾙが大きすぎます。"));

    // Non-blocking in case something else was put there in between; checked again once open.
    Descriptor fd(openRetrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return fail(ReadFailure::CannotOpen, FileErrorInWords(errno));
    if (::fstat(fd.get(), &st) != 0)
        return fail(ReadFailure::CannotOpen, FileErrorInWords(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ReadFailure::CannotOpen, notRegularReason());
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    // The size is only a hint: the file may grow while it is read, and never past the limit.
    if (const int error = readUpTo(fd.get(), limit, st.st_size, result.bytes))
        return fail(ReadFailure::CannotOpen, FileErrorInWords(error));
    if (result.bytes.size() > limit)
        return fail(ReadFailure::TooLarge, QStringLiteral("ﾌｧｲﾙが大きすぎます。"));
    return result;
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return cannotWrite(path, FileErrorInWords(ENOENT));
    int error = 0;
    const std::optional<QByteArray> target = followLinks(name, error);
    if (!target)
        return cannotWrite(path, FileErrorInWords(error));

    struct stat st {};
    if (::stat(target->constData(), &st) != 0) {
        if (errno != ENOENT)
            return cannotWrite(path, FileErrorInWords(errno));
        if (const int failure = replaceAtomically(*target, nullptr, bytes))
            return cannotWrite(path, FileErrorInWords(failure));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode))
        return cannotWrite(path, S_ISDIR(st.st_mode) ? FileErrorInWords(EISDIR) : notRegularReason());
    // A file the user may not write stays as it is, even where its folder would let it be replaced.
    if (::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0)
        return cannotWrite(path, FileErrorInWords(errno));

    if (st.st_nlink == 1 && st.st_uid == ::geteuid()) {
        const int failure = replaceAtomically(*target, &st, bytes);
        if (failure == 0)
            return std::nullopt;
        if (failure > 0)
            return cannotWrite(path, FileErrorInWords(failure));
        // The folder will not take a new file (or its group): write the file itself.
    }
    return writeInPlace(path, *target, bytes);
}
