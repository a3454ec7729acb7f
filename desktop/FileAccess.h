#pragma once

#include <QByteArray>
#include <QString>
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

struct ReadResult {
    QByteArray bytes;
    ReadFailure failure = ReadFailure::None;
    QString error; // the reason in words, for a message

    bool ok() const { return failure == ReadFailure::None; }
};

// Reads a whole regular file, found through links, never more than limit + 1 bytes. Anything
// else (a FIFO, a device, a folder) is refused without waiting on it.
ReadResult ReadWholeFile(const QString &path, qint64 limit);

// Replaces the content of path with bytes. Through a link, the link's target is written and the
// link stays. A file of our own with one name, in a folder we can write, is replaced at once by
// a complete new file; any other file (more names, another owner, a folder we cannot write)
// keeps its identity, owner and permissions and is written in place, its old content first
// copied aside. Anything but a regular file is refused.
// Returns the failure in words, naming the file; after a failed write in place it also says
// where the copy of the old content is.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes);

// A system error number as a reason in words, for messages.
QString FileErrorInWords(int error);
