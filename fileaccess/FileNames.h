#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// File names as the system gives them, and the reasons a file cannot be used, in words.

// Why the bytes of a file name given by the system (command line, a drop) cannot be used as a
// name here: they do not survive the turn into text and back, so the text would name another
// file. Empty when they can.
std::optional<QString> UnusableFileName(const QByteArray &nativeName);
// The bytes shown readably: valid text as it is, each byte that is not as <FF>.
QString ReadableFileName(const QByteArray &nativeName);

// A system error number as a reason in words, for messages.
QString FileErrorInWords(int error);
// Why something that is not a regular file (a folder, a FIFO, a device) is not read or written.
QString NotRegularFileReason();
