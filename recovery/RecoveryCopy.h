#pragma once

#include "fileaccess/FileStamp.h"
#include "encoding/TextEncoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

// A recovery copy of a document with unsaved changes: enough to bring the document back as it
// stood, line breaks and characters the code page cannot hold included.
struct RecoveryCopy {
    QString text;  // exactly as the text area holds it
    QString title; // the window's title
    QString path;  // where Save writes; empty for an untitled document
    QDateTime time;
    // What Save writes the text as; copies from before encodings were kept are code page 932.
    TextEncoding encoding = TextEncoding::Cp932;
    bool unreadable = false; // U+FFFD in the text stands for bytes of the file that could not be read
    // What the file at path was when the document last read or wrote it, so that a save after the
    // restore asks only when another program has changed the file since. None for an untitled
    // document, one whose file was never read, and copies from before stamps were kept.
    std::optional<FileStamp> stamp;

    bool operator==(const RecoveryCopy &other) const
    {
        return text == other.text && title == other.title && path == other.path && time == other.time
            && encoding == other.encoding && unreadable == other.unreadable
            && stamp.has_value() == other.stamp.has_value() && (!stamp || FileStampText(*stamp) == FileStampText(*other.stamp));
    }
};

// The file: a short header of UTF-8 lines, then the text as UTF-16 little-endian code units, so
// that every character (an unpaired surrogate too) comes back unchanged. The header holds a
// SHA-256 of the text, so a copy damaged on disk is told from a whole one.
QByteArray EncodeRecoveryCopy(const RecoveryCopy &copy);

// The copy, or the reason in words why the bytes are not a whole copy.
std::variant<RecoveryCopy, QString> DecodeRecoveryCopy(const QByteArray &bytes);
