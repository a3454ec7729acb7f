#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Every file the editor reads or writes goes through here: documents, the layout and phrase
// files, recovery copies. One place decides what counts as a file we may read and how a write
// is made safe.

enum class ReadFailure {
    None,
    CannotOpen, // missing, no permission, or not a regular file (a FIFO, a device, a folder)
    TooLarge,   // holds more than the limit
};

struct ReadResult {
    QByteArray bytes;
    ReadFailure failure = ReadFailure::None;
    QString error; // the reason in words, for a message

    bool ok() const { return failure == ReadFailure::None; }
};

// Reads a whole regular file, found through links, never more than limit + 1 bytes.
ReadResult ReadWholeFile(const QString &path, qint64 limit);

// Replaces the content of path with bytes: the whole new content or, on failure, the old one.
// Returns the failure in words, naming the file.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes);
