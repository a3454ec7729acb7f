/*
 * Decodes and encodes the 7-bit JIS encoding (ISO-2022-JP), where escapes switch among ASCII, JIS
 * X 0201 Roman and katakana, JIS X 0208 and JIS X 0212, and each set's codes are bytes 21-7E
 * looked up in the shared JIS tables. DecodeJis starts in a given set, and JisSetAfter returns the
 * set in force after some bytes, the start a following DecodeJis call would need. EncodeJis turns
 * the EUC-JP form of each code from the encode table into 7-bit bytes, and HoldsJisText tells
 * whether ASCII-range bytes hold JIS text.
 */
#include "encoding/Iso2022JpCodec.h"

#include "encoding/JisTables.h"

#include <cstring>

namespace {

// The set an escape at p (ESC first) chooses, and its length; length 0 when it is none of ours.
struct Escape {
    JisSet set;
    int length;
};

// Knows ESC ( B, ESC ( J, ESC ( I, ESC $ B and ESC $ @ (both JIS X 0208) and ESC $ ( D; an escape
// cut off by the end of the bytes counts as none.
Escape escapeAt(const unsigned char *p, const unsigned char *end)
{
    const qsizetype left = end - p;
    if (left >= 3 && p[1] == '(') {
        switch (p[2]) {
        case 'B':
            return {JisSet::Ascii, 3};
        case 'J':
            return {JisSet::Roman, 3};
        case 'I':
            return {JisSet::Kana, 3};
        default:
            break;
        }
    } else if (left >= 3 && p[1] == '$') {
        if (p[2] == 'B' || p[2] == '@')
            return {JisSet::Jis0208, 3};
        if (left >= 4 && p[2] == '(' && p[3] == 'D')
            return {JisSet::Jis0212, 4};
    }
    return {JisSet::Ascii, 0};
}

} // namespace

QString DecodeJis(QByteArrayView bytes, JisSet start, bool *unreadable)
{
    const JisTables &t = jisTables();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = in + bytes.size();
    // A byte gives at most one character and an escape gives none, so the byte count bounds the
    // text.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    bool bad = false;
    JisSet set = start;
    for (const unsigned char *p = in; p < end; ++p) {
        const unsigned char b = *p;
        if (b == 0x1B) {
            const Escape escape = escapeAt(p, end);
            if (escape.length > 0) {
                set = escape.set;
                p += escape.length - 1;
                continue;
            }
        }
        // An escape of another set is no text of ours, and a lone ESC could not be written back
        // without turning what follows it into an escape.
        if (b >= 0x80 || b == 0x1B) {
            *out++ = QChar::ReplacementCharacter;
            bad = true;
            continue;
        }
        // Controls and the space are themselves in every set.
        if (b <= 0x20 || b == 0x7F || set == JisSet::Ascii) {
            *out++ = b;
            continue;
        }
        char16_t c = 0;
        switch (set) {
        case JisSet::Ascii:
            break;
        case JisSet::Roman:
            c = b == 0x5C ? t.romanYen : b == 0x7E ? t.romanOverline : b;
            break;
        case JisSet::Kana:
            // Kana bytes 21-5F stand for half-width katakana A1-DF and 60 or above for none: 0x31
            // reads kana[0x10].
            if (b + 0x80 <= 0xDF)
                c = t.kana[b + 0x80 - 0xA1];
            break;
        case JisSet::Jis0208:
        case JisSet::Jis0212:
            // ESC $ B 30 21 reads jis0208 at 15 * kRow. Without a second byte 21-7E only the first
            // byte is lost and p stays, so the next byte, a line break say, reads on its own.
            if (p + 1 < end && p[1] > 0x20 && p[1] < 0x7F) {
                const auto &table = set == JisSet::Jis0208 ? t.jis0208 : t.jis0212;
                c = table[(b - 0x21) * kRow + (p[1] - 0x21)];
                ++p;
            }
            break;
        }
        if (c == 0) {
            c = QChar::ReplacementCharacter;
            bad = true;
        }
        *out++ = c;
    }
    text.truncate(out - begin);
    if (unreadable)
        *unreadable = bad;
    return text;
}

JisSet JisSetAfter(QByteArrayView bytes, JisSet start)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    JisSet set = start;
    while (p < end) {
        // DecodeJis never takes an ESC into a code, so the last known escape found here is the set
        // it ends in; an unknown one is stepped over by one byte.
        const void *esc = std::memchr(p, 0x1B, static_cast<size_t>(end - p));
        if (!esc)
            break;
        p = static_cast<const unsigned char *>(esc);
        const Escape escape = escapeAt(p, end);
        if (escape.length > 0)
            set = escape.set;
        p += escape.length > 0 ? escape.length : 1;
    }
    return set;
}

EncodeResult EncodeJis(const QString &text)
{
    const JisTables &t = jisTables();
    const quint32 *encode = t.encode.get();
    EncodeResult result;
    Refusals refusals(text);
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    result.bytes.reserve(n * 2 + 16);
    QByteArray &out = result.bytes;
    JisSet set = JisSet::Ascii;
    // Writes an escape only when the set changes, so a run of one set costs one escape.
    auto enter = [&](JisSet wanted) {
        if (wanted == set)
            return;
        set = wanted;
        switch (wanted) {
        case JisSet::Ascii:
            out += "\x1b(B";
            break;
        case JisSet::Roman:
            out += "\x1b(J";
            break;
        case JisSet::Kana:
            out += "\x1b(I";
            break;
        case JisSet::Jis0208:
            out += "\x1b$B";
            break;
        case JisSet::Jis0212:
            out += "\x1b$(D";
            break;
        }
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i];
        // An ESC in the text would read back as the start of an escape, so it is refused.
        if (c == 0x1B) {
            i += refusals.refuse(i, result);
            continue;
        }
        if (c < 0x80) {
            enter(JisSet::Ascii);
            out += static_cast<char>(c);
            refusals.passed(i++);
            continue;
        }
        // Checked before the table: the yen sign and overline go out as 5C and 7E under ESC ( J.
        if (c == t.romanYen || c == t.romanOverline) {
            enter(JisSet::Roman);
            out += c == t.romanYen ? '\x5c' : '\x7e';
            ++i;
            continue;
        }
        const quint32 code = QChar::isSurrogate(c) ? 0 : encode[c];
        const int length = static_cast<int>(code >> 24);
        // The C1 controls have no place in a 7-bit encoding.
        if (code == 0 || length == 1) {
            i += refusals.refuse(i, result);
            continue;
        }
        // Each EUC-JP byte less 0x80 is the 7-bit byte: an 8F code keeps its last two bytes under
        // ESC $ ( D, 8E A1-DF becomes 21-5F under ESC ( I, and A4 A2 becomes 24 22 under ESC $ B.
        if (length == 3) {
            enter(JisSet::Jis0212);
            out += static_cast<char>(((code >> 8) & 0xFF) - 0x80);
            out += static_cast<char>((code & 0xFF) - 0x80);
        } else if ((code >> 8 & 0xFF) == 0x8E) {
            enter(JisSet::Kana);
            out += static_cast<char>((code & 0xFF) - 0x80);
        } else {
            enter(JisSet::Jis0208);
            out += static_cast<char>(((code >> 8) & 0xFF) - 0x80);
            out += static_cast<char>((code & 0xFF) - 0x80);
        }
        ++i;
    }
    // Output that is kept ends in ASCII, so bytes appended after it read as ASCII.
    enter(JisSet::Ascii);
    if (result.lostCount > 0)
        result.bytes.clear();
    return result;
}

// True at the first ESC $ B or ESC $ @ followed by at least one code before the next space,
// control or escape, where every code of that run is two bytes 21-7E and assigned. Other escapes
// and failing runs are passed over, and the tables are built only once such an escape turns up.
bool HoldsJisText(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const void *esc = std::memchr(p, 0x1B, static_cast<size_t>(end - p));
        if (!esc)
            return false;
        p = static_cast<const unsigned char *>(esc);
        const Escape escape = escapeAt(p, end);
        if (escape.length == 0 || escape.set != JisSet::Jis0208) {
            ++p;
            continue;
        }
        // The codes up to the next escape, control or space: two bytes each, every one assigned.
        p += escape.length;
        const JisTables &t = jisTables();
        qsizetype codes = 0;
        bool valid = true;
        while (p < end && *p > 0x20 && *p < 0x7F) {
            if (end - p < 2 || p[1] <= 0x20 || p[1] >= 0x7F || t.jis0208[(p[0] - 0x21) * kRow + (p[1] - 0x21)] == 0) {
                valid = false;
                break;
            }
            ++codes;
            p += 2;
        }
        if (valid && codes > 0)
            return true;
    }
    return false;
}

