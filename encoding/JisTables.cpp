#include "encoding/JisTables.h"

#include <iconv.h>

namespace {

// An encoded character: its length in the top byte, its bytes below (EUC-JP form).
constexpr quint32 code1(unsigned char a) { return (1u << 24) | a; }
constexpr quint32 code2(unsigned char a, unsigned char b) { return (2u << 24) | (a << 8) | b; }
constexpr quint32 code3(unsigned char a, unsigned char b, unsigned char c)
{
    return (3u << 24) | (a << 16) | (b << 8) | c;
}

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

JisTables *buildTables()
{
    auto *t = new JisTables;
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

} // namespace

const JisTables &jisTables()
{
    static const std::unique_ptr<JisTables> built(buildTables());
    return *built;
}

