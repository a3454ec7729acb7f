#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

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

enum class DiskState {
    Same,    // the file is still what the stamp says
    Changed, // another program changed or replaced it
    Missing, // nothing at the path any more
};
