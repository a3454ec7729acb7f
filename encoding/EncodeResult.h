#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// A character that an encoding cannot hold.
struct Unencodable {
    QString character; // the whole character, a surrogate pair included
    int position = 0;  // 0-based UTF-16 position in the text
    int line = 1;      // 1-based line number; lines end at CR LF, LF, CR and U+2029
};

// How many unsavable characters a refusal names; the rest are only counted.
constexpr int kUnencodableShown = 5;

// Bytes of a text in an encoding, only when every character can be written; otherwise the bytes
// stay empty and `lost` names the first unsavable characters.
struct EncodeResult {
    QByteArray bytes;
    std::vector<Unencodable> lost; // at most kUnencodableShown, in text order
    qsizetype lostCount = 0;       // all of them

    bool ok() const { return lostCount == 0; }
};

// Collects the characters an encoding cannot hold, as EncodeCp932 names them: lines end at LF,
// CR LF, a CR alone and U+2029, as in the text box.
class Refusals {
public:
    explicit Refusals(const QString &text)
        : m_text(text)
    {
    }
    // The character at i cannot be written; returns how many code units it takes.
    int refuse(qsizetype i, EncodeResult &result)
    {
        const char16_t *s = reinterpret_cast<const char16_t *>(m_text.constData());
        const bool pair = QChar::isHighSurrogate(s[i]) && i + 1 < m_text.size() && QChar::isLowSurrogate(s[i + 1]);
        if (result.lost.size() < static_cast<size_t>(kUnencodableShown))
            result.lost.push_back(Unencodable{m_text.mid(i, pair ? 2 : 1), static_cast<int>(i), m_line});
        ++result.lostCount;
        if (s[i] == u'\u2029')
            ++m_line;
        return pair ? 2 : 1;
    }
    void passed(qsizetype i)
    {
        const char16_t *s = reinterpret_cast<const char16_t *>(m_text.constData());
        if (s[i] == u'\n' || (s[i] == u'\r' && (i + 1 >= m_text.size() || s[i + 1] != u'\n')))
            ++m_line;
    }

private:
    const QString &m_text;
    int m_line = 1;
};
