#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The phrase file settei.txt: one phrase a line in code page 932; every non-empty line is a
// phrase, exactly as written. A missing file, or anything but a regular file, gives no phrases.
QStringList ParsePhrases(const QByteArray &content);
QStringList ReadPhraseFile(const QString &path);
