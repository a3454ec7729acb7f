#pragma once

#include "fileaccess/Descriptor.h"
#include "fileaccess/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

class WorkProgress;
struct stat;

// The system calls and path pieces the file-access room shares between its files; nothing
// outside the room includes this.
namespace fileaccess {


QString nativePath(const QString &path);
// open() that retries an interrupted call.
int openRetrying(const QByteArray &path, int flags, mode_t mode = 0);
// Writes all of bytes at offset; 0 or the error.
int writeAllAt(int fd, const char *data, qsizetype size, off_t offset);
// Reads from the current offset until the end or limit + 1 bytes, whichever comes first; 0 or
// the error. With progress, reports how far it is and gives up (ECANCELED) when asked to.
int readUpTo(int fd, qint64 limit, qint64 sizeHint, QByteArray &out, WorkProgress *progress = nullptr);
// The file a path finally names once every link is followed; the path itself when it does not
// exist yet (a new file, or a link to a file still to be made).
std::optional<QByteArray> followLinks(const QByteArray &path, int &error);
QByteArray folderOf(const QByteArray &file);
QByteArray nameOf(const QByteArray &file);
// The name's bytes, when its text and its bytes say the same (see exactName in the .cpp).
std::optional<QByteArray> exactName(const QString &path);
QString inexactNameReason();
bool isLink(const QByteArray &name);
// The stamp of a file just read or written: its status, the content's hash when small enough.
FileStamp stampOf(const struct stat &st, const QByteArray &bytes, bool link);

} // namespace fileaccess
