#include "frame/PhraseFile.h"

#include "fileaccess/FileReading.h"
#include "encoding/TextEncoding.h"

QStringList ParsePhrases(const QByteArray &content)
{
    QStringList phrases;
    // Read by the same rule as a document: a copy edited on Linux is most likely UTF-8.
    const QString text = DecodeText(content).text;
    // Lines end in CR LF; a bare LF or CR ends a line too.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start)
            phrases << text.mid(start, i - start);
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return phrases;
}

QStringList ReadPhraseFile(const QString &path)
{
    // Thousands of phrases fit many times over; a larger file is not a phrase list.
    const ReadResult read = ReadWholeFile(path, 4 * 1024 * 1024);
    if (!read.ok())
        return {};
    return ParsePhrases(read.bytes);
}
