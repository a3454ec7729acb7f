#pragma once

#include "desktop/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <vector>

// Lines of kanji, kana, half-width katakana, NEC specials and ASCII, cut to exactly size bytes.
inline QByteArray Cp932Text(qsizetype size)
{
    const QByteArray line = EncodeAnsi(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ①Ⅱ㍉ abc 12345 ～\r\n")).bytes;
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() + line.size() <= size - 2)
        bytes += line;
    bytes += QByteArray(size - 2 - bytes.size(), 'x');
    bytes += "\r\n";
    return bytes;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
