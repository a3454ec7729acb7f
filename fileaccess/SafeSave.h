#pragma once

#include "fileaccess/FileNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Every file the editor reads or writes goes through here: documents, the layout and phrase
// files, recovery copies. One place decides what counts as a file we may read and how a write
// is made safe.

enum class ReadFailure {
    None,
    CannotOpen, // no permission, or not a regular file (a FIFO, a device, a folder)
    TooLarge,   // holds more than the limit
    Missing,    // nothing at the path (or a folder on the way is missing): not even a length to read
};

// What a file on disk was when it was read or written, to tell later whether another program
// has changed it since.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    // Status change time, likewise: moved by every write, and unlike the modification time no
    // program can set it back. 0 when not known (a stamp kept from before it was taken).
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray hash;     // of the content, for files small enough to read again; else empty
    qint64 takenNs = 0;  // when the stamp was taken, on the same clock as modifiedNs
    // The name was a symbolic link when the file was read or written through it: a name that
    // has become one since is asked about before anything is written through it.
    bool link = false;
};

// A stamp as one line of text, "name=value" fields apart by spaces, to be kept beyond this run
// (in a recovery copy). Read back, a field it does not know is passed over and one it lacks keeps
// its default, so stamps written by other versions still read.
QByteArray FileStampText(const FileStamp &stamp);
// The stamp, or none when the text holds no size (not a stamp at all).
std::optional<FileStamp> FileStampFromText(QByteArrayView text);

struct ReadResult {
    QByteArray bytes;
    FileStamp stamp;
    ReadFailure failure = ReadFailure::None;
    QString error; // the reason in words, for a message

    bool ok() const { return failure == ReadFailure::None; }
};

// Where the name leads when it is a symbolic link now (every link followed, as far as it goes);
// nothing when it is not a link.
std::optional<QString> LinkTarget(const QString &path);

// Reads a whole regular file, found through links, never more than limit + 1 bytes. Anything
// else (a FIFO, a device, a folder) is refused without waiting on it.
ReadResult ReadWholeFile(const QString &path, qint64 limit);
// The same, telling progress how far it is (in bytes, of the size the file had) and giving up,
// with nothing read, once progress asks to cancel. For a read on a worker thread.
class WorkProgress;
ReadResult ReadWholeFile(const QString &path, qint64 limit, WorkProgress *progress);

// Replaces the content of path with bytes. Through a link, the link's target is written and the
// link stays; the link is followed by opening the name itself, so the kernel's protections of
// links apply. A file of our own with one name, in a folder we can write, is replaced at once by
// a complete new file; any other file (more names, another owner, a folder we cannot write)
// keeps its identity, owner and permissions and is written in place, its old content first
// copied aside. Anything but a regular file is refused.
// Returns the failure in words, naming the file; after a failed write in place it also says
// where the copy of the old content is.
// A name is refused (nothing is read or written) when it cannot name exactly one file: when the
// text does not turn into the same bytes and back. written, when given, receives the stamp of
// the file as written.
// Our own temporary files of earlier saves that did not finish (a killed program) are removed
// from the folder after a successful save.
// The editor's own private files are written by WritePrivateFile instead (fileaccess/PrivateFiles.h).
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes, FileStamp *written = nullptr);

// The copies of the old content that saves of path left beside it when they were killed while
// writing the file in place, oldest first: each holds the whole text the file had before that
// save. Only this user's own copies of this very file, with no save still running. A save never
// removes them: they go only once the user has chosen (RemoveLeftCopy).
QStringList LeftCopiesOf(const QString &path);
// Removes a copy LeftCopiesOf named; false when it is no longer such a copy or cannot go.
bool RemoveLeftCopy(const QString &copy);
// Removes from folder (the temporary folder, at start) what saves killed before they ended left
// there: temporaries and copies aside, this user's own, with no save still running. Returns them.
QStringList RemoveLeftSaveFiles(const QString &folder);

enum class DiskState {
    Same,    // the file is still what the stamp says
    Changed, // another program changed or replaced it
    Missing, // nothing at the path any more
};
// Compares the file at path with what it was when stamped. Size and modification time decide,
// but where they cannot tell (the same size within the same tick of the file system's clock,
// another file put in its place with the same time, or a status change time that moved, as it
// does when a program writes the file and puts its old modification time back) the content is
// compared.
DiskState CompareWithDisk(const QString &path, const FileStamp &stamp);
