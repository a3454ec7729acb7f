#pragma once

#include "encoding/Cp932Codec.h"

#include <QByteArray>
#include <QFont>
#include <QPlainTextEdit>
#include <QSize>
#include <QString>
#include <algorithm>
#include <vector>

// Lines of kanji, kana, half-width katakana, NEC specials and ASCII, cut to exactly size bytes.
inline QByteArray Cp932Text(qsizetype size)
{
    const QByteArray line = EncodeCp932(QStringLiteral("吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ ①Ⅱ㍉ abc 12345 ～\r\n")).bytes;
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

// The floor of a load: a bare QPlainTextEdit with the text box's settings, font and size, shown,
// given the text with its own setPlainText, and thrown away again, as a load's window is closed.
inline void LoadIntoBareBox(const QFont &font, QSize size, const QString &text)
{
    auto *bare = new QPlainTextEdit;
    bare->setLineWrapMode(QPlainTextEdit::NoWrap);
    bare->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare->setUndoRedoEnabled(false);
    bare->setFont(font);
    bare->resize(size);
    bare->show();
    bare->setPlainText(text);
    delete bare;
}
