#include "encoding/Cp932Codec.h"

#include "encoding/Cp932Table.h"

#include <cstring>
#include <memory>
#include <thread>

namespace {

// Character -> code (one byte below 0x100), 0 where the character cannot be written; built once
// from the generated list, so that encoding is one lookup per character.
const unsigned short *encodeTable()
{
    static const std::unique_ptr<unsigned short[]> table = [] {
        std::unique_ptr<unsigned short[]> t(new unsigned short[0x10000]());
        for (int c = 0; c < 0x80; ++c)
            t[static_cast<size_t>(c)] = static_cast<unsigned short>(c);
        for (int i = 0; i < cp932::kEncodeCount; ++i)
            t[cp932::kEncode[i].character] = cp932::kEncode[i].code;
        return t;
    }();
    return table.get();
}

} // namespace

namespace {

// Decodes n bytes into out and returns the end of what was written (at most n characters).
char16_t *decodeRun(const unsigned char *in, qsizetype n, char16_t *out)
{
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char byte = in[i];
        const char16_t single = cp932::kSingle[byte];
        if (single != cp932::kLeadByte) {
            *out++ = single;
            continue;
        }
        const unsigned char trail = i + 1 < n ? in[i + 1] : 0;
        if (trail < 0x40 || trail > 0xFC || trail == 0x7F) {
            // A lead byte with no trail byte: only the lead byte is lost, what follows is read on
            // its own (a line break after it stays a line break).
            *out++ = QChar::ReplacementCharacter;
            continue;
        }
        const char16_t c = cp932::kDouble[cp932::LeadIndex(byte) * cp932::kTrailCount + (trail - 0x40)];
        *out++ = c != 0 ? c : char16_t(QChar::ReplacementCharacter);
        ++i;
    }
    return out;
}

// Below this a second thread costs more than it saves.
constexpr qsizetype kSplitDecodeFrom = 4 * 1024 * 1024;

} // namespace

QString DecodeCp932(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    QString text(n, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    // A large file is decoded in two halves at once. The second half starts after an LF: a
    // trail byte is never below 0x40, so an LF always ends a character and what follows it
    // decodes the same whatever came before.
    const unsigned char *split = nullptr;
    if (n >= kSplitDecodeFrom) {
        const void *lf = std::memchr(in + n / 2, '\n', static_cast<size_t>(n - n / 2));
        if (lf)
            split = static_cast<const unsigned char *>(lf) + 1;
    }
    if (!split || split == in + n) {
        text.truncate(decodeRun(in, n, begin) - begin);
        return text;
    }
    const qsizetype firstSize = split - in;
    const qsizetype secondSize = n - firstSize;
    // A byte gives at most one character, so the second half fits where its bytes would stand;
    // it is moved down to follow the first once both are done. No second buffer: a freed block
    // of this size could stay resident beside the document.
    char16_t *const secondBegin = begin + firstSize;
    char16_t *secondEnd = nullptr;
    std::thread worker([&] { secondEnd = decodeRun(split, secondSize, secondBegin); });
    char16_t *out = decodeRun(in, firstSize, begin);
    worker.join();
    const qsizetype secondLength = secondEnd - secondBegin;
    std::memmove(out, secondBegin, static_cast<size_t>(secondLength) * sizeof(char16_t));
    text.truncate(out + secondLength - begin);
    return text;
}

EncodeResult EncodeCp932(const QString &text)
{
    const unsigned short *table = encodeTable();
    EncodeResult result;
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    result.bytes.resize(n * 2);
    char *out = result.bytes.data();
    char *const begin = out;
    // Lines end at LF, at CR LF, at a CR alone, or at U+2029, U+FDD0 or U+FDD1, where the text
    // box starts a new line too (U+2028 only wraps within one), so that a line named is the line
    // the user finds. None of those three is in the code page.
    int line = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1') {
            if (result.lost.size() < static_cast<size_t>(kUnencodableShown))
                result.lost.push_back(Unencodable{text.mid(i, 1), static_cast<int>(i), line});
            ++result.lostCount;
            ++line;
            continue;
        }
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            if (c == u'\n' || (c == u'\r' && (i + 1 >= n || s[i + 1] != u'\n')))
                ++line;
            continue;
        }
        const unsigned short code = QChar::isSurrogate(c) ? 0 : table[c];
        if (code == 0) {
            // A surrogate pair is one character; a surrogate alone is one too.
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]);
            if (result.lost.size() < static_cast<size_t>(kUnencodableShown))
                result.lost.push_back(Unencodable{text.mid(i, pair ? 2 : 1), static_cast<int>(i), line});
            ++result.lostCount;
            if (pair)
                ++i;
            continue;
        }
        if (code > 0xFF)
            *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    }
    if (result.lostCount > 0)
        result.bytes.clear();
    else
        result.bytes.truncate(out - begin);
    return result;
}
