#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The phrase file settei.txt: one phrase a line, in code page 932 or in UTF-8 or UTF-16 when its
// bytes say so, told as a document's are; every non-empty line is a phrase, exactly as written.
// A missing file, or anything but a regular file, gives no phrases.
QStringList ParsePhrases(const QByteArray &content);
QStringList ReadPhraseFile(const QString &path);
