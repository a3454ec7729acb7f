#include "encoding/EucJpCodec.h"

#include "encoding/Cp932Table.h"

#include <array>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

// Marks in the single-byte table: a byte that starts a longer code, and one that is no code.
constexpr char16_t kLead = 0xFFFF;
constexpr char16_t kNone = 0xFFFE;
constexpr int kRow = 94; // a JIS row: 21-7E, in EUC-JP A1-FE

// An encoded character: its length in the top byte, its bytes below (EUC-JP form).
constexpr quint32 code1(unsigned char a) { return (1u << 24) | a; }
constexpr quint32 code2(unsigned char a, unsigned char b) { return (2u << 24) | (a << 8) | b; }
constexpr quint32 code3(unsigned char a, unsigned char b, unsigned char c)
{
    return (3u << 24) | (a << 16) | (b << 8) | c;
}

struct Tables {
    std::array<char16_t, 256> single{};
    std::array<char16_t, 0xDF - 0xA1 + 1> kana{};
    std::array<char16_t, kRow * kRow> jis0208{}; // 0 where unassigned
    std::array<char16_t, kRow * kRow> jis0212{};
    char16_t romanYen = 0;      // JIS X 0201 Roman 5C
    char16_t romanOverline = 0; // JIS X 0201 Roman 7E
    std::unique_ptr<quint32[]> encode{new quint32[0x10000]()}; // 0 where the character has no code
};

// One character as iconv reads the bytes, or 0 when they are not exactly one BMP character.
char16_t readOne(iconv_t cd, const char *bytes, size_t n)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes);
    unsigned char out[8];
    char *outp = reinterpret_cast<char *>(out);
    size_t inLeft = n, outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return 0;
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1))
        return 0;
    if (sizeof out - outLeft != 2)
        return 0;
    const char16_t c = static_cast<char16_t>(out[0] | (out[1] << 8));
    return c == 0xFFFD ? 0 : c;
}

Tables *buildTables()
{
    auto *t = new Tables;
    t->single.fill(kNone);
    iconv_t cd = iconv_open("UTF-16LE", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return t; // no iconv for EUC-JP: everything above ASCII is unreadable, nothing is lost
    for (int b = 0; b < 0x100; ++b) {
        if (b < 0x80) {
            t->single[b] = static_cast<char16_t>(b);
        } else if (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE)) {
            t->single[b] = kLead;
        } else {
            const char byte = static_cast<char>(b);
            const char16_t c = readOne(cd, &byte, 1);
            if (c != 0)
                t->single[b] = c;
        }
    }
    for (int k = 0xA1; k <= 0xDF; ++k) {
        const char bytes[] = {'\x8E', static_cast<char>(k)};
        t->kana[k - 0xA1] = readOne(cd, bytes, 2);
    }
    for (int a = 0; a < kRow; ++a) {
        for (int b = 0; b < kRow; ++b) {
            const char two[] = {static_cast<char>(0xA1 + a), static_cast<char>(0xA1 + b)};
            t->jis0208[a * kRow + b] = readOne(cd, two, 2);
            const char three[] = {'\x8F', static_cast<char>(0xA1 + a), static_cast<char>(0xA1 + b)};
            t->jis0212[a * kRow + b] = readOne(cd, three, 3);
        }
    }
    iconv_close(cd);
    iconv_t jis = iconv_open("UTF-16LE", "ISO-2022-JP");
    if (jis != reinterpret_cast<iconv_t>(-1)) {
        t->romanYen = readOne(jis, "\x1b(J\x5c", 4);
        t->romanOverline = readOne(jis, "\x1b(J\x7e", 4);
        iconv_close(jis);
    }
    // Each character is written as the first code that reads as it: a single byte, then JIS X
    // 0208, the half-width katakana, JIS X 0212. So every code written reads back as the same
    // character, and what iconv would write lossily (¥ as 5C) is refused instead.
    quint32 *encode = t->encode.get();
    auto put = [encode](char16_t c, quint32 code) {
        if (c != 0 && encode[c] == 0)
            encode[c] = code;
    };
    for (int b = 0x80; b < 0x100; ++b) {
        if (t->single[b] != kLead && t->single[b] != kNone)
            put(t->single[b], code1(static_cast<unsigned char>(b)));
    }
    for (int a = 0; a < kRow; ++a) {
        for (int b = 0; b < kRow; ++b)
            put(t->jis0208[a * kRow + b], code2(static_cast<unsigned char>(0xA1 + a), static_cast<unsigned char>(0xA1 + b)));
    }
    for (int k = 0xA1; k <= 0xDF; ++k)
        put(t->kana[k - 0xA1], code2(0x8E, static_cast<unsigned char>(k)));
    for (int a = 0; a < kRow; ++a) {
        for (int b = 0; b < kRow; ++b)
            put(t->jis0212[a * kRow + b],
                code3(0x8F, static_cast<unsigned char>(0xA1 + a), static_cast<unsigned char>(0xA1 + b)));
    }
    return t;
}

const Tables &tables()
{
    static const std::unique_ptr<Tables> built(buildTables());
    return *built;
}

// Collects the characters an encoding cannot hold, as EncodeAnsi names them: lines end at LF,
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

// Half-width katakana as code page 932 writes them, A1-DF; the same bytes in EUC-JP are kanji.
bool isHalfWidthKanaByte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}

// How a run of half-width katakana reads: its sound marks, small kana and long vowel marks where
// words have them (ﾃﾞｰﾀ, ﾌｧｲﾙ), or where no word has them; and punctuation between every other
// kana (･ﾑ･ﾃ･ｱ), which is how EUC-JP katakana read as code page 932, where a word has it
// once (ｻﾝﾀ･ｱﾅ).
struct HalfWidthMarks {
    qsizetype count = 0;
    qsizetype wellPlaced = 0;
    qsizetype misplaced = 0;
    unsigned char before = 0; // the kana before, 0 after anything else
    unsigned char beforeThat = 0;

    static bool isKana(unsigned char b) { return b >= 0xA6 && b <= 0xDF; }
    static bool isPunctuation(unsigned char b) { return b >= 0xA1 && b <= 0xA5; }

    void add(unsigned char b)
    {
        ++count;
        int fits = -1; // -1 neither, 0 misplaced, 1 well placed
        if (b == 0xDE) // ﾞ after ｳ, ｶ-ﾄ, ﾊ-ﾎ
            fits = before == 0xB3 || (before >= 0xB6 && before <= 0xC4) || (before >= 0xCA && before <= 0xCE);
        else if (b == 0xDF) // ﾟ after ﾊ-ﾎ
            fits = before >= 0xCA && before <= 0xCE;
        else if (b >= 0xA7 && b <= 0xB0) // small kana and ｰ after a kana
            fits = isKana(before) && before != 0xB0;
        else if (isPunctuation(b) && isKana(before) && isPunctuation(beforeThat))
            fits = 0;
        if (fits == 1)
            ++wellPlaced;
        else if (fits == 0)
            ++misplaced;
        beforeThat = before;
        before = b;
    }
    void other()
    {
        beforeThat = before = 0;
    }
};

} // namespace

QString DecodeEucJp(QByteArrayView bytes, bool *unreadable)
{
    const Tables &t = tables();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized); // never more characters than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    bool bad = false;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        const char16_t single = t.single[b];
        if (single < kNone) {
            *out++ = single;
            continue;
        }
        char16_t c = 0;
        if (single == kLead) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            if (b == 0x8E) {
                if (t1 >= 0xA1 && t1 <= 0xDF) {
                    c = t.kana[t1 - 0xA1];
                    ++i;
                }
            } else if (b == 0x8F) {
                const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
                if (t1 >= 0xA1 && t1 <= 0xFE && t2 >= 0xA1 && t2 <= 0xFE) {
                    c = t.jis0212[(t1 - 0xA1) * kRow + (t2 - 0xA1)];
                    i += 2;
                }
            } else if (t1 >= 0xA1 && t1 <= 0xFE) {
                c = t.jis0208[(b - 0xA1) * kRow + (t1 - 0xA1)];
                ++i;
            }
            // A code of the right shape but unassigned is lost whole; a lead byte without its
            // trail bytes alone, so that what follows (a line break) is read on its own.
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

EncodeResult EncodeEucJp(const QString &text)
{
    const quint32 *encode = tables().encode.get();
    EncodeResult result;
    Refusals refusals(text);
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    result.bytes.resize(n * 3);
    char *out = result.bytes.data();
    char *const begin = out;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            refusals.passed(i++);
            continue;
        }
        const quint32 code = QChar::isSurrogate(c) ? 0 : encode[c];
        if (code == 0) {
            i += refusals.refuse(i, result);
            continue;
        }
        const int length = static_cast<int>(code >> 24);
        for (int k = length - 1; k >= 0; --k)
            *out++ = static_cast<char>((code >> (8 * k)) & 0xFF);
        ++i;
    }
    if (result.lostCount > 0)
        result.bytes.clear();
    else
        result.bytes.truncate(out - begin);
    return result;
}

namespace {

// The set an escape at p (ESC first) chooses, and its length; length 0 when it is none of ours.
struct Escape {
    JisSet set;
    int length;
};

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
    const Tables &t = tables();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = in + bytes.size();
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
            if (b + 0x80 <= 0xDF)
                c = t.kana[b + 0x80 - 0xA1];
            break;
        case JisSet::Jis0208:
        case JisSet::Jis0212:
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
    const Tables &t = tables();
    const quint32 *encode = t.encode.get();
    EncodeResult result;
    Refusals refusals(text);
    const qsizetype n = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    result.bytes.reserve(n * 2 + 16);
    QByteArray &out = result.bytes;
    JisSet set = JisSet::Ascii;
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
    enter(JisSet::Ascii);
    if (result.lostCount > 0)
        result.bytes.clear();
    return result;
}

namespace {

// Whether the bytes have EUC-JP's shape: each byte above 7F a lead (8E, 8F, A1-FE) with trail
// bytes in range. Needs no table, so a code page 932 text, whose lead bytes 81-9F no EUC-JP
// text holds, is told apart without asking iconv for its tables at all.
bool hasEucJpShape(const unsigned char *in, qsizetype n)
{
    const auto inRow = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        if (b < 0x80)
            continue;
        const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
        if (b == 0x8E) {
            if (t1 < 0xA1 || t1 > 0xDF)
                return false;
            ++i;
        } else if (b == 0x8F) {
            const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
            if (!inRow(t1) || !inRow(t2))
                return false;
            i += 2;
        } else if (inRow(b)) {
            if (!inRow(t1))
                return false;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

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
        const Tables &t = tables();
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

JapaneseGuess GuessJapanese(QByteArrayView bytes)
{
    JapaneseGuess guess;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();

    // As EUC-JP: valid to the end, and what kind of characters it makes. Bytes of the wrong
    // shape are no EUC-JP whatever the tables say, and then they are not built (a start reads
    // its code page 932 phrase file through here).
    if (!hasEucJpShape(in, n))
        return guess;
    const Tables &t = tables();
    qsizetype eucKana = 0;   // hiragana, katakana, the long vowel mark and 、。
    qsizetype eucCommon = 0; // level 1 kanji, full-width letters and digits, row 1 signs
    qsizetype eucOther = 0;  // level 2 kanji, the rows of Greek, Cyrillic and lines, JIS X 0212, ...
    qsizetype eucHalfWidth = 0; // half-width katakana (8E)
    qsizetype eucRare = 0;      // JIS X 0212 (8F)
    HalfWidthMarks eucMarks;
    guess.eucJpValid = true;
    for (qsizetype i = 0; i < n && guess.eucJpValid; ++i) {
        const unsigned char b = in[i];
        const char16_t single = t.single[b];
        if (b < 0x80)
            continue;
        if (single != kLead) {
            // No byte at all, or a C1 control, which iconv reads but no EUC-JP text holds: the
            // 80-9F of a code page 932 file are lead bytes, not controls.
            guess.eucJpValid = false;
        } else if (b == 0x8E) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xDF && t.kana[t1 - 0xA1] != 0;
            ++eucOther;
            ++eucHalfWidth;
            eucMarks.add(t1);
            ++i;
        } else if (b == 0x8F) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xFE && t2 >= 0xA1 && t2 <= 0xFE
                && t.jis0212[(t1 - 0xA1) * kRow + (t2 - 0xA1)] != 0;
            ++eucOther;
            ++eucRare;
            i += 2;
        } else {
            eucMarks.other();
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xFE && t.jis0208[(b - 0xA1) * kRow + (t1 - 0xA1)] != 0;
            if (b == 0xA4 || b == 0xA5 || (b == 0xA1 && (t1 == 0xBC || t1 == 0xA2 || t1 == 0xA3)))
                ++eucKana;
            else if (b == 0xA1 || b == 0xA3 || (b >= 0xB0 && b <= 0xCF))
                ++eucCommon;
            else
                ++eucOther;
            ++i;
        }
    }

    // As code page 932: valid to the end, and what it needs beyond ASCII. EUC-JP bytes read as
    // code page 932 make half-width katakana of the kana and kanji whose bytes are A1-DF, and
    // kanji, private-use or NEC/IBM extension codes of those whose lead byte is E0 or above.
    if (!guess.eucJpValid)
        return guess; // code page 932 whatever it makes of them: no need to read them again
    HalfWidthMarks marks;
    qsizetype highLead = 0;    // a lead byte E0 or above: rare kanji, NEC/IBM extensions, private use
    qsizetype otherDouble = 0; // any other double-byte code but those of lead 8E and 8F
    guess.cp932Valid = true;
    for (qsizetype i = 0; i < n && guess.cp932Valid; ++i) {
        const unsigned char b = in[i];
        const char16_t single = cp932::kSingle[b];
        if (single != cp932::kLeadByte) {
            if (isHalfWidthKanaByte(b))
                marks.add(b);
            else
                marks.other();
            continue;
        }
        marks.other();
        const unsigned char trail = i + 1 < n ? in[i + 1] : 0;
        if (trail < 0x40 || trail > 0xFC || trail == 0x7F
            || cp932::kDouble[cp932::LeadIndex(b) * cp932::kTrailCount + (trail - 0x40)] == 0) {
            guess.cp932Valid = false;
            break;
        }
        if (b >= 0xE0)
            ++highLead;
        else if (b != 0x8E && b != 0x8F)
            ++otherDouble;
        ++i;
    }
    if (!guess.cp932Valid)
        return guess;

    // Valid both ways. Code page 932 text holds hiragana, katakana and common kanji (lead bytes
    // 81-9F), which EUC-JP does not allow: text that is EUC-JP as well is made only of half-width
    // katakana and rare codes. So the code page 932 reading is taken only where its half-width
    // katakana read as words do; when it needs rare kanji, private-use or NEC/IBM extension
    // codes, or its marks fall where no word has them, the bytes are EUC-JP.
    const qsizetype eucChars = eucKana + eucCommon + eucOther;
    if (highLead > 0 || marks.misplaced > marks.wellPlaced) {
        guess.looksEucJp = true;
        return guess;
    }
    // The other way round: EUC-JP's half-width katakana (8E) read as code page 932 kanji of that
    // lead byte alone, which no code page 932 text is made of, once they read as words.
    if (eucHalfWidth >= 2 && eucRare == 0 && otherDouble == 0 && eucMarks.misplaced <= eucMarks.wellPlaced) {
        guess.looksEucJp = true;
        return guess;
    }
    if (marks.count == 0 || eucChars == 0)
        return guess;
    // Half-width katakana that read as words, and kanji and kana that read as text: the lines
    // break as the text's home writes them. Windows ends lines with CR LF, Unix tools (and
    // EUC-JP is theirs) with LF. Without a break, EUC-JP only when its kana and common kanji
    // make most of the text.
    const bool crlf = bytes.contains("\r\n");
    const bool lf = bytes.contains('\n');
    if (lf)
        guess.looksEucJp = !crlf;
    else
        guess.looksEucJp = eucKana * 4 >= eucChars && (eucKana + eucCommon) * 4 >= eucChars * 3 && eucChars >= 4;
    return guess;
}
