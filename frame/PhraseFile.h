#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The phrase file settei.txt: one phrase a line, in code page 932 or in UTF-8 or UTF-16 when its
// bytes say so, told as a document's are; every non-empty line is a phrase, exactly as written.
// A missing file, or anything but a regular file, gives no phrases.
QStringList ParsePhrases(const QByteArray &content);
// Thousands of phrases fit many times over; a larger file is not a phrase list, and gives none.
constexpr qint64 kPhraseFileLimit = 4 * 1024 * 1024;
// tooLarge, when given, tells whether the file held more than kPhraseFileLimit bytes.
QStringList ReadPhraseFile(const QString &path, bool *tooLarge = nullptr);
// What the user is told of a phrase file too large for the palette.
QString PhraseFileTooLargeMessage(const QString &path);
