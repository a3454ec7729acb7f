#include "encoding/UnicodeCodecs.h"

#include <QtEndian>
#include <cstring>

namespace {

// One step through UTF-8: the length of the sequence at p and whether it is a valid one. An
// invalid one is as long as its longest start that could still have become valid (at least one
// byte), so that each such piece shows as one U+FFFD and what follows is read on its own.
struct Utf8Step {
    int length;
    bool valid;
};

inline Utf8Step utf8Step(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return {1, true};
    int trail = 0;
    // The range of the first trail byte is what rules out overlongs, surrogates and code points
    // above U+10FFFF; later trail bytes are 80-BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
    } else if (lead == 0xE0) {
        trail = 2;
        low = 0xA0;
    } else if (lead == 0xED) {
        trail = 2;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        trail = 2;
    } else if (lead == 0xF0) {
        trail = 3;
        low = 0x90;
    } else if (lead == 0xF4) {
        trail = 3;
        high = 0x8F;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trail = 3;
    } else {
        return {1, false};
    }
    for (int i = 1; i <= trail; ++i) {
        if (end - p <= i || p[i] < low || p[i] > high)
            return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {trail + 1, true};
}

// Bytes below 80 are the common case; eight at a time.
inline const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & Q_UINT64_C(0x8080808080808080))
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// Names the characters UTF-8 and UTF-16 cannot write, as EncodeCp932 names its own.
void findUnsavable(const QString &text, bool refuseUnreadable, EncodeResult &result)
{
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    int line = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Where the text box starts a new line (see EncodeCp932).
        if (c == u'\n' || (c == u'\r' && (i + 1 >= n || s[i + 1] != u'\n')) || c == u'\u2029' || c == u'\uFDD0'
            || c == u'\uFDD1') {
            ++line;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(c) && !(refuseUnreadable && c == QChar::ReplacementCharacter))
            continue;
        if (result.lost.size() < static_cast<size_t>(kUnencodableShown))
            result.lost.push_back(Unencodable{QString(QChar(c)), static_cast<int>(i), line});
        ++result.lostCount;
    }
}

} // namespace

bool IsStrictUtf8(QByteArrayView bytes, bool *nonAscii)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    bool any = false;
    for (;;) {
        p = skipAscii(p, end);
        if (p == end)
            break;
        any = true;
        const Utf8Step step = utf8Step(p, end);
        if (!step.valid) {
            if (nonAscii)
                *nonAscii = true;
            return false;
        }
        p += step.length;
    }
    if (nonAscii)
        *nonAscii = any;
    return true;
}

QString DecodeUtf8(QByteArrayView bytes, bool *unreadable)
{
    bool bad = false;
    // Qt's own conversion is the fast one, but it drops a leading U+FEFF, which here is text.
    if (!bytes.startsWith("\xEF\xBB\xBF") && IsStrictUtf8(bytes)) {
        if (unreadable)
            *unreadable = false;
        return QString::fromUtf8(bytes.data(), bytes.size());
    }
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    QString text(bytes.size(), Qt::Uninitialized); // never more code units than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    while (p < end) {
        const Utf8Step step = utf8Step(p, end);
        if (!step.valid) {
            *out++ = QChar::ReplacementCharacter;
            bad = true;
        } else if (step.length == 1) {
            *out++ = *p;
        } else {
            char32_t c = *p & (0xFF >> (step.length + 1));
            for (int i = 1; i < step.length; ++i)
                c = (c << 6) | (p[i] & 0x3F);
            if (QChar::requiresSurrogates(c)) {
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            } else {
                *out++ = static_cast<char16_t>(c);
            }
        }
        p += step.length;
    }
    text.truncate(out - begin);
    if (unreadable)
        *unreadable = bad;
    return text;
}

QString DecodeUtf16(QByteArrayView bytes, bool littleEndian, bool *unreadable)
{
    bool bad = false;
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    if (littleEndian)
        qFromLittleEndian<quint16>(bytes.data(), units, text.data());
    else
        qFromBigEndian<quint16>(bytes.data(), units, text.data());
    // Unpaired surrogates stay as they are: the save refuses them by name, and the file is kept.
    if (bytes.size() % 2 != 0) {
        text += QChar(QChar::ReplacementCharacter);
        bad = true;
    }
    if (unreadable)
        *unreadable = bad;
    return text;
}

EncodeResult EncodeUtf8(const QString &text, bool refuseUnreadable)
{
    EncodeResult result;
    findUnsavable(text, refuseUnreadable, result);
    if (result.ok())
        result.bytes = text.toUtf8();
    return result;
}

EncodeResult EncodeUtf16(const QString &text, bool littleEndian, bool refuseUnreadable)
{
    EncodeResult result;
    findUnsavable(text, refuseUnreadable, result);
    if (!result.ok())
        return result;
    result.bytes.resize(text.size() * 2);
    if (littleEndian)
        qToLittleEndian<quint16>(text.utf16(), text.size(), result.bytes.data());
    else
        qToBigEndian<quint16>(text.utf16(), text.size(), result.bytes.data());
    return result;
}
