#pragma once

#include <QString>
#include <QStringView>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The kinds of line break a text may hold, and finding them in a text. The text box keeps each
// break as one paragraph separator; the kind says what it stands for.
namespace LineBreaks {

// Kind of the break ending a line, as kept in QTextBlock::userState(). A fresh block (-1) was
// made by typing or pasting and ends in CR LF. The text document also starts a block at U+FDD0
// and U+FDD1 (its own frame markers, noncharacters a file may still hold): they end a line on
// screen as U+2029 does, and are kept as the characters they were.
enum Kind {
    NoBreak = 0,
    LineFeed = 1,
    CarriageReturnLineFeed = 2,
    CarriageReturn = 3,
    ParagraphSep = 4,
    FrameStartMark = 5,
    FrameEndMark = 6,
};

constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// Whether the text document starts a new block at c (a CR LF making one block).
inline bool StartsBlock(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == char16_t(QChar::ParagraphSeparator) || c == kFrameStart || c == kFrameEnd;
}

// The single character a break of one character is.
inline QChar Character(int kind)
{
    switch (kind) {
    case LineFeed: return QLatin1Char('\n');
    case CarriageReturn: return QLatin1Char('\r');
    case FrameStartMark: return QChar(kFrameStart);
    case FrameEndMark: return QChar(kFrameEnd);
    default: return QChar(QChar::ParagraphSeparator);
    }
}

inline void Append(QString &out, int kind)
{
    if (kind == CarriageReturnLineFeed)
        out += QLatin1String("\r\n");
    else if (kind != NoBreak)
        out += Character(kind);
}

// Index of the first character at or after from that starts a block, or n. A loaded file is
// scanned whole, so eight characters are tested at a time where the processor allows.
inline qsizetype NextBreakCharacter(const char16_t *s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i ps = _mm_set1_epi16(static_cast<short>(QChar::ParagraphSeparator));
    // U+FDD0 and U+FDD1 differ in the lowest bit only.
    const __m128i frame = _mm_set1_epi16(static_cast<short>(kFrameStart));
    const __m128i lowestBitOff = _mm_set1_epi16(static_cast<short>(0xFFFE));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                                         _mm_or_si128(_mm_cmpeq_epi16(v, ps), _mm_cmpeq_epi16(_mm_and_si128(v, lowestBitOff), frame)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (StartsBlock(s[i]))
            return i;
    }
    return n;
}

// Calls f(kind) for each break of a text in order, as QTextCursor splits it into blocks.
template <typename F> void ForEach(QStringView text, F f)
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    for (qsizetype i = NextBreakCharacter(s, 0, n); i < n; i = NextBreakCharacter(s, i + 1, n)) {
        const char16_t c = s[i];
        if (c == u'\r') {
            if (i + 1 < n && s[i + 1] == u'\n') {
                f(CarriageReturnLineFeed);
                ++i;
            } else {
                f(CarriageReturn);
            }
        } else if (c == u'\n') {
            f(LineFeed);
        } else if (c == kFrameStart) {
            f(FrameStartMark);
        } else if (c == kFrameEnd) {
            f(FrameEndMark);
        } else {
            f(ParagraphSep);
        }
    }
}

inline std::vector<int> Of(const QString &text)
{
    std::vector<int> kinds;
    ForEach(text, [&](int kind) { kinds.push_back(kind); });
    return kinds;
}

} // namespace LineBreaks
