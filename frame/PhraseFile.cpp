#include "frame/PhraseFile.h"

#include "fileaccess/FileReading.h"
#include "encoding/TextEncoding.h"

#include <QDir>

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

QStringList ReadPhraseFile(const QString &path, bool *tooLarge)
{
    const ReadResult read = ReadWholeFile(path, kPhraseFileLimit);
    if (tooLarge)
        *tooLarge = read.failure == ReadFailure::TooLarge;
    if (!read.ok())
        return {};
    return ParsePhrases(read.bytes);
}

QString PhraseFileTooLargeMessage(const QString &path)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(" は %1 MB より大きいため、定型文を読み込めません。\r\n")
               .arg(kPhraseFileLimit / (1024 * 1024))
        + QStringLiteral("定型文ﾊﾟﾚｯﾄは空のままです。");
}
