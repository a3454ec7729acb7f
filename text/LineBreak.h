#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The kind of a line break: what ends a line of a text, which the text box keeps as one
// paragraph separator. Enter, the 改行ｺｰﾄﾞ choices and a save's last break are CrLf, Lf or Cr; a
// text may also hold U+2029 and U+FDD0, U+FDD1 (the text document's own frame markers,
// noncharacters a file may still hold): they end a line on screen as U+2029 does, and are kept
// as the characters they were. The numbers are kept in each line of the text box (its block's
// user state), so they stay as they are; a fresh block (-1) was typed or pasted.
enum class LineBreak : uint8_t {
    None = 0, // the last line
    Lf = 1,
    CrLf = 2,
    Cr = 3,
    ParagraphSeparator = 4,
    FrameStart = 5,
    FrameEnd = 6,
};

namespace LineBreaks {

constexpr char16_t kFrameStart = 0xFDD0;
constexpr char16_t kFrameEnd = 0xFDD1;

// The break as text: "\r\n", "\n", "\r", or the one character it is; nothing for None.
QString Text(LineBreak kind);

// Whether the text document starts a new block at c (a CR LF making one block).
inline bool StartsBlock(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == char16_t(QChar::ParagraphSeparator) || c == kFrameStart || c == kFrameEnd;
}

// The single character a break of one character is.
inline QChar Character(LineBreak kind)
{
    switch (kind) {
    case LineBreak::Lf: return QLatin1Char('\n');
    case LineBreak::Cr: return QLatin1Char('\r');
    case LineBreak::FrameStart: return QChar(kFrameStart);
    case LineBreak::FrameEnd: return QChar(kFrameEnd);
    default: return QChar(QChar::ParagraphSeparator);
    }
}

inline void Append(QString &out, LineBreak kind)
{
    if (kind == LineBreak::CrLf)
        out += QLatin1String("\r\n");
    else if (kind != LineBreak::None)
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
                f(LineBreak::CrLf);
                ++i;
            } else {
                f(LineBreak::Cr);
            }
        } else if (c == u'\n') {
            f(LineBreak::Lf);
        } else if (c == kFrameStart) {
            f(LineBreak::FrameStart);
        } else if (c == kFrameEnd) {
            f(LineBreak::FrameEnd);
        } else {
            f(LineBreak::ParagraphSeparator);
        }
    }
}

inline std::vector<LineBreak> Of(QStringView text)
{
    std::vector<LineBreak> kinds;
    ForEach(text, [&](LineBreak kind) { kinds.push_back(kind); });
    return kinds;
}

// The text with every CR LF, LF and CR as kind; U+2029 too when paragraphSeparators.
QString WithBreaks(QStringView text, LineBreak kind, bool paragraphSeparators = false);

// Line breaks at the clipboard's edge. The clipboard, like every Linux program, carries LF.
QString ToClipboard(const QString &text); // CR LF and CR become LF
// Text coming in from it carries CR LF, as Windows writes it: CR LF, CR, LF and U+2029 become
// CR LF. (Text pasted into a document carries the document's kind instead.)
QString FromClipboard(QStringView text);

// The break a save adds after a text that does not end in one: the document's kind; nothing
// after a break of any kind, and nothing for an empty text, which has no last line to end.
QString AfterLastLine(QStringView text, LineBreak kind);

} // namespace LineBreaks
