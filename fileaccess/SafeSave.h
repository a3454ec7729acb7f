#pragma once

#include "fileaccess/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Every file the editor writes for the user goes through here: documents, the layout and phrase
// files. One place decides how a write is made safe.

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

// Where the name leads when it is a symbolic link now (every link followed, as far as it goes);
// nothing when it is not a link.
std::optional<QString> LinkTarget(const QString &path);
