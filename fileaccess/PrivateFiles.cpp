/*
 * Creates and maintains folders and files that only the effective user can use. Each step is
 * opened relative to the descriptor of the step before, and the open descriptor itself is checked
 * for owner and kind before its mode is narrowed to 0700 or 0600, so a name swapped after a check
 * does not redirect the change. MakePrivateFolder passes through the folders above the owned part
 * and then enters and tightens each owned level. WritePrivateFile writes a random temporary file
 * beside the target, syncs it and renames it over the target. TightenPrivateFolder strips group
 * and other bits from an existing tree.
 */
#include "fileaccess/PrivateFiles.h"

#include "fileaccess/Descriptor.h"

#include "fileaccess/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t kPrivateFolder = S_IRWXU;
constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;

using Fd = fileaccess::Descriptor;

QString shown(const QByteArray &path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path));
}

QString cannotUse(const QByteArray &path, int error)
{
    return QStringLiteral("%1 を使えません: %2").arg(shown(path), FileErrorInWords(error));
}

QString anotherUsers(const QByteArray &path)
{
    return QStringLiteral("%1 はほかのﾕｰｻﾞｰのものです。").arg(shown(path));
}

QString aLink(const QByteArray &path)
{
    return QStringLiteral("%1 はﾘﾝｸです。ﾘﾝｸの先には書き込みません。").arg(shown(path));
}

// The entry name in folder, as it is (not through a link): what it is, for the message.
std::optional<QString> whyNotOurs(int folder, const QByteArray &name, const QByteArray &path, bool wantFolder)
{
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link report as a link. When every check passes the result is
    // empty, and the caller then reports its own error.
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return cannotUse(path, errno);
    if (S_ISLNK(st.st_mode))
        return aLink(path);
    if (st.st_uid != ::geteuid())
        return anotherUsers(path);
    if (wantFolder && !S_ISDIR(st.st_mode))
        return QStringLiteral("%1 はﾌｫﾙﾀﾞではありません。").arg(shown(path));
    if (!wantFolder && !S_ISREG(st.st_mode))
        return QStringLiteral("%1 は通常のﾌｧｲﾙではありません。").arg(shown(path));
    return std::nullopt;
}

// Checks the open entry to be this user's and of the kind wanted, and closes it to others.
std::optional<QString> checkAndClose(int fd, const QByteArray &path, bool wantFolder)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return cannotUse(path, errno);
    if (st.st_uid != ::geteuid())
        return anotherUsers(path);
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return wantFolder ? QStringLiteral("%1 はﾌｫﾙﾀﾞではありません。").arg(shown(path))
                          : QStringLiteral("%1 は通常のﾌｧｲﾙではありません。").arg(shown(path));
    const mode_t wanted = wantFolder ? kPrivateFolder : kPrivateFile;
    // All twelve mode bits are compared, so setuid or sticky bits also cause a change. For
    // example, a 0755 folder becomes 0700. fchmod acts on the object that was just checked, not on
    // whatever the name holds now.
    if ((st.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0)
        return QStringLiteral("%1 をほかのﾕｰｻﾞｰから閉じられません: %2").arg(shown(path), FileErrorInWords(errno));
    return std::nullopt;
}

// One level down from folder: made 0700 when missing, then opened without following a link and
// checked on the open descriptor.
std::optional<QString> enterOwnFolder(Fd &folder, const QByteArray &name, const QByteArray &path)
{
    // mkdirat's mode is narrowed by the umask. A failed fchmodat is ignored because checkAndClose
    // sets the mode again on the open descriptor. EEXIST means the existing entry is used.
    if (::mkdirat(folder.get(), name.constData(), kPrivateFolder) == 0)
        (void)!::fchmodat(folder.get(), name.constData(), kPrivateFolder, 0); // whatever the umask took, so that it opens
    else if (errno != EEXIST)
        return cannotUse(path, errno);
    // O_NOFOLLOW makes a link at this name fail to open.
    Fd next(::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
        // errno is saved before whyNotOurs makes calls that can overwrite it.
        const int error = errno;
        if (const auto why = whyNotOurs(folder.get(), name, path, true))
            return why;
        return cannotUse(path, error);
    }
    if (const auto why = checkAndClose(next.get(), path, true))
        return why;
    // The caller's descriptor moves down only after every check has passed.
    folder = std::move(next);
    return std::nullopt;
}

QByteArray absoluteName(const QString &path)
{
    // Relative paths are resolved against the current folder, and cleanPath removes ".", ".." and
    // doubled slashes before the name is encoded.
    return QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

const char kRandomLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

} // namespace

std::optional<QString> MakePrivateFolder(const QString &folder, const QString &ownedFrom)
{
    const QByteArray target = absoluteName(folder);
    QByteArray base = ownedFrom.isEmpty() ? QByteArray() : absoluteName(ownedFrom);
    if (base == "/")
        base.clear();
    // Anything that is not a folder above the target counts as the target's parent.
    if (ownedFrom.isEmpty() || !target.startsWith(base + '/') || target.size() <= base.size() + 1)
        base = target.left(std::max<qsizetype>(target.lastIndexOf('/'), 0));
    // mid(1) drops the empty piece in front of the leading slash.
    const QList<QByteArray> above = base.split('/').mid(1);
    const QList<QByteArray> ours = target.mid(base.size() + 1).split('/');

    // The folders above are only passed through: a path descriptor needs no right to read them.
    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    QByteArray path;
    for (const QByteArray &name : above) {
        if (name.isEmpty())
            continue;
        path += '/' + name;
        // Missing: made here, so ours and private. There already: the user's, as it is.
        const bool made = ::mkdirat(current.get(), name.constData(), kPrivateFolder) == 0;
        if (!made && errno != EEXIST)
            return cannotUse(path, errno);
        if (made)
            (void)!::fchmodat(current.get(), name.constData(), kPrivateFolder, 0);
        // A new folder is opened readable without following links so that it can be checked and
        // narrowed. An existing one is opened with O_PATH, which follows a link, so an ancestor
        // reached through a link is accepted.
        Fd next(::openat(current.get(), name.constData(), O_DIRECTORY | O_CLOEXEC | (made ? O_RDONLY | O_NOFOLLOW : O_PATH)));
        if (next.get() < 0)
            return cannotUse(path, errno);
        if (made) {
            if (const auto why = checkAndClose(next.get(), path, true))
                return why;
        }
        current = std::move(next);
    }
    // Every owned level, whether new or existing, must be this user's, must not be a link, and
    // ends up 0700.
    for (const QByteArray &name : ours) {
        if (name.isEmpty())
            continue;
        path += '/' + name;
        if (const auto why = enterOwnFolder(current, name, path))
            return why;
    }
    return std::nullopt;
}

std::optional<QString> MakePrivateFolder(const QString &folder)
{
    return MakePrivateFolder(folder, QString());
}

std::optional<QString> MakePrivateFile(const QString &path)
{
    const QByteArray name = absoluteName(path);
    // O_EXCL creates only a new file. The umask may narrow 0600 further, and checkAndClose puts it
    // back.
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kPrivateFile);
    // O_NONBLOCK keeps a FIFO at the name from stalling the open. O_NOFOLLOW makes a link fail
    // with ELOOP.
    if (fd < 0 && errno == EEXIST) // not written to: only looked at and closed
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const Fd file(fd);
    if (file.get() < 0) {
        const int error = errno;
        if (error == ELOOP)
            return aLink(name);
        return cannotUse(name, error);
    }
    // Whether the file is new or old, it must be this user's regular file and ends as 0600. The
    // descriptor is closed on return.
    return checkAndClose(file.get(), name, false);
}

std::optional<QString> WritePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = absoluteName(path);
    const auto cannotWrite = [&target](const QString &why) {
        return QStringLiteral("%1 に保存できません。\r\n%2").arg(shown(target), why);
    };
    const qsizetype slash = target.lastIndexOf('/');
    // For "/x", slash is 0, so the folder is "/" and the name is "x".
    const QByteArray folderName = slash > 0 ? target.left(slash) : QByteArrayLiteral("/");
    const QByteArray name = target.mid(slash + 1);

    const Fd folder(::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return cannotWrite(errno == ELOOP ? aLink(folderName) : cannotUse(folderName, errno));
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0)
        return cannotWrite(cannotUse(folderName, errno));
    if (st.st_uid != ::geteuid())
        return cannotWrite(anotherUsers(folderName));
    // Any group or other bit refuses the write. For example, a folder of 0750 fails.
    if ((st.st_mode & 077) != 0)
        return cannotWrite(QStringLiteral("%1 はほかのﾕｰｻﾞｰにも開かれています。").arg(shown(folderName)));
    // What the name holds now must be our own file: anything else was put there by someone else.
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const auto why = whyNotOurs(folder.get(), name, target, false))
            return cannotWrite(*why);
    } else if (errno != ENOENT) {
        return cannotWrite(cannotUse(target, errno));
    }

    QByteArray temporary;
    int fd = -1;
    // The dot prefix hides the file. Each try draws 6 of 62 letters. EEXIST tries again, up to 100
    // times, and any other error stops the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = '.' + name + ".korvi-";
        for (int i = 0; i < 6; ++i)
            temporary += kRandomLetters[QRandomGenerator::global()->bounded(int(sizeof kRandomLetters - 1))];
        fd = ::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    Fd file(fd);
    if (file.get() < 0)
        return cannotWrite(FileErrorInWords(errno));
    const auto fail = [&](const QString &why) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return cannotWrite(why);
    };
    // The check also undoes any narrowing of 0600 by the umask.
    if (const auto why = checkAndClose(file.get(), folderName + '/' + temporary, false))
        return fail(*why);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // Short writes continue from where they stopped, EINTR retries, and a write of zero bytes is
    // reported as EIO.
    while (left > 0) {
        const ssize_t n = ::write(file.get(), data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(FileErrorInWords(n < 0 ? errno : EIO));
        data += n;
        left -= n;
    }
    // The data reaches the disk before the rename, so the name always holds either the old content
    // or the complete new content. renameat replaces the target in one step.
    if (::fdatasync(file.get()) != 0 || ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0)
        return fail(FileErrorInWords(errno));
    return std::nullopt;
}

namespace {

void tightenEntries(int folder, int depth)
{
    // fdopendir takes over the descriptor it is given, so "." is opened again to leave the
    // caller's descriptor open after closedir.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    // The names are gathered and the listing is closed before any entry is acted on or recursed
    // into.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray found(entry->d_name);
        if (found != "." && found != "..")
            names << found;
    }
    ::closedir(entries);
    for (const QByteArray &found : std::as_const(names)) {
        // Not through links, and without waiting on a FIFO.
        const Fd fd(::openat(folder, found.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        // Only folders and regular files change, and owner bits are kept. For example, 0644
        // becomes 0600.
        if ((S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) && (st.st_mode & 077) != 0)
            ::fchmod(fd.get(), st.st_mode & 0700);
        // A call at depth 0 still treats its own entries but goes no further, so a depth of 4
        // reaches entries five levels down.
        if (S_ISDIR(st.st_mode) && depth > 0)
            tightenEntries(fd.get(), depth - 1);
    }
}

} // namespace

void TightenPrivateFolder(const QString &path)
{
    // An empty path does nothing.
    if (path.isEmpty())
        return;
    const QByteArray name = absoluteName(path);
    const Fd folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // A folder that is a link, cannot be opened, or belongs to another user is left completely
    // unchanged.
    if (folder.get() < 0 || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid())
        return;
    if ((st.st_mode & 077) != 0)
        ::fchmod(folder.get(), st.st_mode & 0700);
    // Deep enough for any folder of ours; a deeper tree is not one.
    tightenEntries(folder.get(), 4);
}

