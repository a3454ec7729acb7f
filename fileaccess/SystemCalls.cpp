#include "fileaccess/SystemCalls.h"

#include "longwork/WorkProgress.h"
#include "fileaccess/FileNames.h"

#include <QDir>
#include <QHash>
#include <QtEndian>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileaccess {

// The longest chain of links followed before giving up, as the kernel does.
namespace {
constexpr int kMaxLinkHops = 40;
} // namespace

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// open() that retries an interrupted call.
int openRetrying(const QByteArray &path, int flags, mode_t mode)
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
namespace {
constexpr qint64 kReportedStep = qint64(4) << 20;
} // namespace

int readUpTo(int fd, qint64 limit, qint64 sizeHint, QByteArray &out, WorkProgress *progress)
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

bool isLink(const QByteArray &name)
{
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace fileaccess

namespace {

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
