#pragma once

#include "fileaccess/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Every file the editor reads goes through here: documents, the layout and phrase files,
// recovery copies. One place decides what counts as a file we may read.

enum class ReadFailure {
    None,
    CannotOpen, // no permission, or not a regular file (a FIFO, a device, a folder)
    TooLarge,   // holds more than the limit
    Missing,    // nothing at the path (or a folder on the way is missing): not even a length to read
};

struct ReadResult {
    QByteArray bytes;
    FileStamp stamp;
    ReadFailure failure = ReadFailure::None;
    QString error; // the reason in words, for a message

    bool ok() const { return failure == ReadFailure::None; }
};

// Reads a whole regular file, found through links, never more than limit + 1 bytes. Anything
// else (a FIFO, a device, a folder) is refused without waiting on it.
ReadResult ReadWholeFile(const QString &path, qint64 limit);
// The same, telling progress how far it is (in bytes, of the size the file had) and giving up,
// with nothing read, once progress asks to cancel. For a read on a worker thread.
class WorkProgress;
ReadResult ReadWholeFile(const QString &path, qint64 limit, WorkProgress *progress);

// Which file is at path, found through links: the device and the inode, so that a link or
// another spelling of the path names the same file. None when nothing can be found there.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};
std::optional<FileIdentity> IdentityOf(const QString &path);

// Compares the file at path with what it was when stamped. Size and modification time decide,
// but where they cannot tell (the same size within the same tick of the file system's clock,
// another file put in its place with the same time, or a status change time that moved, as it
// does when a program writes the file and puts its old modification time back) the content is
// compared.
DiskState CompareWithDisk(const QString &path, const FileStamp &stamp);
