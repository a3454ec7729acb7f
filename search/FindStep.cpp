#include "search/FindStep.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include <QChar>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The fold of every character of the Basic Multilingual Plane that is not half of a surrogate
// pair, looked up at the speed of memory: folding is most of the cost of a search ignoring case.
const char16_t *foldTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t u = char16_t(c);
            if (c < 0x80) {
                t[c] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
            } else if (IsCaseless(u) || QChar::isSurrogate(c)) {
                t[c] = u;
            } else {
                // A fold that leaves the plane would change the length: keep the original.
                const char32_t folded = QChar::toCaseFolded(c);
                t[c] = QChar::requiresSurrogates(folded) ? u : char16_t(folded);
            }
        }
        return t;
    }();
    return table.data();
}

inline bool isSurrogate(char16_t c)
{
    return (c & 0xF800) == 0xD800;
}

// FoldCase(text).mid(from, length) into out, without folding the rest of text.
void foldRange(QStringView text, qsizetype from, qsizetype length, char16_t *out)
{
    const char16_t *table = foldTable();
    const char16_t *in = text.utf16();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = in[from + i];
        out[i] = isSurrogate(c) ? FoldedCharAt(text, from + i) : table[c];
    }
}

} // namespace

QString FoldCase(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    foldRange(text, 0, text.size(), reinterpret_cast<char16_t *>(out.data()));
    return out;
}

char16_t FoldedCharAt(QStringView text, qsizetype i)
{
    // The same rules as FoldCase; a surrogate pair folds as a whole, from either of its halves.
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    const char16_t c = in[i];
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (IsCaseless(c))
        return c;
    qsizetype pair = -1;
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
        pair = i;
    else if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(in[i - 1]))
        pair = i - 1;
    if (pair >= 0) {
        const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(in[pair], in[pair + 1]));
        if (!QChar::requiresSurrogates(folded))
            return c;
        return pair == i ? QChar::highSurrogate(folded) : QChar::lowSurrogate(folded);
    }
    const char32_t folded = QChar::toCaseFolded(char32_t(c));
    return QChar::requiresSurrogates(folded) ? c : char16_t(folded);
}

namespace {

// After this many candidates that fail, the anchor character is too common in this text to pay
// its way, and the general search takes over.
constexpr qsizetype kMaxMisses = 256;

// The scans look for one character of the pattern with a fast single-character search and
// compare the whole pattern only where it occurs. The character chosen is the one of the
// pattern seen least often in a sample of the text where the scan begins.
qsizetype anchorIndex(QStringView subject, QStringView pattern, qsizetype scanFrom, bool backwards)
{
    constexpr qsizetype kSample = 4096;
    constexpr qsizetype kCandidates = 16;
    if (pattern.size() == 1)
        return 0;
    const qsizetype first = backwards ? std::max<qsizetype>(0, scanFrom - kSample) : scanFrom;
    const QStringView sample = subject.mid(first, std::min(kSample, subject.size() - first));
    qsizetype best = 0;
    qsizetype bestCount = std::numeric_limits<qsizetype>::max();
    for (qsizetype k = 0; k < std::min(pattern.size(), kCandidates); ++k) {
        const qsizetype count = sample.count(pattern[k]);
        if (count < bestCount) {
            best = k;
            bestCount = count;
            if (count == 0)
                break;
        }
    }
    return best;
}

// Index of the last c at or before from, or -1. Qt's own backward search goes one character at a
// time; this one tests blocks of characters at once.
qsizetype lastIndexOfChar(QStringView subject, QChar c, qsizetype from)
{
    constexpr qsizetype kBlock = 16;
    const char16_t *p = subject.utf16();
    const char16_t wanted = c.unicode();
    qsizetype i = from;
    while (i >= kBlock - 1) {
        bool any = false;
        for (qsizetype j = 0; j < kBlock; ++j)
            any |= p[i - j] == wanted;
        if (any)
            break;
        i -= kBlock;
    }
    for (; i >= 0; --i) {
        if (p[i] == wanted)
            return i;
    }
    return -1;
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define KORVI_PAIR_SCAN 1
// Index of the first occurrence of pattern (two characters or more) at or after from, or -1; -2
// when its first and last characters stood at the right distance too often without the rest
// matching. Eight positions at a time are tested for both characters at once, so that a pattern
// of letters common in the text still scans at the speed of the memory.
qsizetype pairScan(QStringView subject, QStringView pattern, qsizetype from)
{
    const char16_t *s = subject.utf16();
    const char16_t *p = pattern.utf16();
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    const auto matchesAt = [&](qsizetype at) {
        return std::memcmp(s + at + 1, p + 1, static_cast<size_t>(m - 2) * sizeof(char16_t)) == 0;
    };
    const __m128i first = _mm_set1_epi16(static_cast<short>(p[0]));
    const __m128i last = _mm_set1_epi16(static_cast<short>(p[m - 1]));
    qsizetype misses = 0;
    qsizetype i = from;
    for (; i + m - 1 + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + m - 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask); // two mask bits per character
            if (matchesAt(i + bit / 2))
                return i + bit / 2;
            if (++misses > kMaxMisses)
                return -2;
            mask &= ~(3u << bit);
        }
    }
    for (; i + m <= n; ++i) {
        if (s[i] == p[0] && s[i + m - 1] == p[m - 1] && matchesAt(i))
            return i;
    }
    return -1;
}
#endif

} // namespace

qsizetype ScanDown(QStringView subject, QStringView pattern, qsizetype start)
{
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    if (m == 0 || start < 0 || start + m > n)
        return 0;
#ifdef KORVI_PAIR_SCAN
    if (m >= 2) {
        const qsizetype at = pairScan(subject, pattern, start);
        if (at != -2)
            return at + 1;
        return subject.indexOf(pattern, start, Qt::CaseSensitive) + 1;
    }
#endif
    const qsizetype k = anchorIndex(subject, pattern, start, false);
    const QChar anchor = pattern[k];
    qsizetype from = start + k;
    for (qsizetype misses = 0;; ++misses) {
        const qsizetype i = subject.indexOf(anchor, from);
        if (i < 0 || i - k + m > n)
            return 0;
        const qsizetype candidate = i - k;
        if (subject.mid(candidate, m) == pattern)
            return candidate + 1;
        if (misses == kMaxMisses)
            return subject.indexOf(pattern, candidate + 1, Qt::CaseSensitive) + 1;
        from = i + 1;
    }
}

qsizetype ScanUp(QStringView subject, QStringView pattern, qsizetype start)
{
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    // The first candidate is the 1-based position start - 1, the 0-based index start - 2; a
    // candidate too near the end to hold the whole pattern cannot match.
    const qsizetype top = std::min(start - 2, n - m);
    if (m == 0 || top < 0)
        return 0;
    const qsizetype k = anchorIndex(subject, pattern, top, true);
    const QChar anchor = pattern[k];
    qsizetype from = top + k;
    for (qsizetype misses = 0;; ++misses) {
        const qsizetype i = lastIndexOfChar(subject, anchor, from);
        const qsizetype candidate = i - k;
        if (i < 0 || candidate < 0)
            return 0;
        if (subject.mid(candidate, m) == pattern)
            return candidate + 1;
        if (misses == kMaxMisses)
            return candidate == 0 ? 0 : subject.lastIndexOf(pattern, candidate - 1, Qt::CaseSensitive) + 1;
        from = i - 1;
    }
}

namespace {

qsizetype foldingScanDown(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk)
{
    // A stretch of the text at a time is folded into a buffer and scanned; each stretch holds
    // every candidate of its own and the pattern's length less one of the next, so that no match
    // across a seam is missed. Only the buffer is kept, never a folded copy of the whole text.
    const qsizetype n = subject.size();
    const qsizetype m = foldedPattern.size();
    if (m == 0 || start < 0 || start + m > n)
        return 0;
    chunk = std::max<qsizetype>(chunk, 1);
    std::vector<char16_t> buffer(static_cast<size_t>(std::min(chunk + m - 1, n - start)));
    for (qsizetype from = start; from + m <= n; from += chunk) {
        const qsizetype length = std::min(chunk + m - 1, n - from);
        foldRange(subject, from, length, buffer.data());
        const qsizetype found = ScanDown(QStringView(buffer.data(), length), foldedPattern, 0);
        if (found)
            return from + found;
    }
    return 0;
}

qsizetype foldingScanUp(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk)
{
    // As foldingScanDown, from the last candidate (the 0-based index start - 2) towards the start.
    const qsizetype n = subject.size();
    const qsizetype m = foldedPattern.size();
    const qsizetype top = std::min(start - 2, n - m);
    if (m == 0 || top < 0)
        return 0;
    chunk = std::max<qsizetype>(chunk, 1);
    std::vector<char16_t> buffer(static_cast<size_t>(std::min(chunk, top + 1) + m - 1));
    for (qsizetype high = top; high >= 0;) {
        const qsizetype low = std::max<qsizetype>(0, high - chunk + 1);
        const qsizetype length = high - low + m;
        foldRange(subject, low, length, buffer.data());
        const qsizetype found = ScanUp(QStringView(buffer.data(), length), foldedPattern, high - low + 2);
        if (found)
            return low + found;
        high = low - 1;
    }
    return 0;
}

inline char16_t foldedAt(QStringView text, qsizetype i)
{
    const char16_t c = text.utf16()[i];
    return isSurrogate(c) ? FoldedCharAt(text, i) : foldTable()[c];
}

// The characters that fold to one character: up to four of them (K, k and the Kelvin sign fold to
// k), padded with repeats of the first. None when there are more, or for half of a surrogate
// pair, whose fold depends on its neighbour.
struct Variants {
    int count = 0;
    char16_t c[4] = {};
    bool has(char16_t x) const { return x == c[0] || x == c[1] || x == c[2] || x == c[3]; }
};

Variants variantsOf(char16_t folded)
{
    // Every character that folds to another, as (fold, character), sorted.
    static const std::vector<std::pair<char16_t, char16_t>> others = [] {
        std::vector<std::pair<char16_t, char16_t>> list;
        const char16_t *table = foldTable();
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (table[c] != char16_t(c))
                list.emplace_back(table[c], char16_t(c));
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    Variants v;
    if (isSurrogate(folded))
        return v;
    std::vector<char16_t> all;
    if (foldTable()[folded] == folded)
        all.push_back(folded);
    const auto range = std::equal_range(others.begin(), others.end(), std::make_pair(folded, char16_t(0)),
                                        [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto it = range.first; it != range.second; ++it)
        all.push_back(it->second);
    if (all.empty() || all.size() > 4)
        return v;
    v.count = static_cast<int>(all.size());
    for (int k = 0; k < 4; ++k)
        v.c[k] = all[static_cast<size_t>(k < v.count ? k : 0)];
    return v;
}

// Whether the pattern (folded) stands at `at` in the subject, folded a character at a time.
bool foldedMatchAt(QStringView subject, QStringView pattern, qsizetype at)
{
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        if (foldedAt(subject, at + k) != pattern[k].unicode())
            return false;
    }
    return true;
}

#ifdef KORVI_PAIR_SCAN
// Eight places at a time: two mask bits for each place whose first character may begin the
// pattern and whose m-th may end it.
class PairMask {
public:
    PairMask(const Variants &first, const Variants &last)
    {
        for (int k = 0; k < 4; ++k) {
            m_first[k] = _mm_set1_epi16(static_cast<short>(first.c[k]));
            m_last[k] = _mm_set1_epi16(static_cast<short>(last.c[k]));
        }
    }
    unsigned At(const char16_t *at, qsizetype m) const
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + m - 1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(anyOf(a, m_first), anyOf(b, m_last))));
    }

private:
    static __m128i anyOf(__m128i block, const __m128i *set)
    {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, set[0]), _mm_cmpeq_epi16(block, set[1])),
                            _mm_or_si128(_mm_cmpeq_epi16(block, set[2]), _mm_cmpeq_epi16(block, set[3])));
    }
    __m128i m_first[4];
    __m128i m_last[4];
};
#endif

// The subject as it stands is scanned for candidates whose first and last characters fold to
// those of the pattern, and only candidates are folded and compared: the scan goes at the speed
// of memory, as matching case does. The index of the match; -1 when there is none; -2 after too
// many candidates that failed, with resume the next candidate still to try.
qsizetype prefilterDown(QStringView subject, QStringView pattern, qsizetype from, const Variants &first,
                        const Variants &last, qsizetype &resume)
{
    const char16_t *s = subject.utf16();
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    qsizetype misses = 0;
    const auto matchesAt = [&](qsizetype at) { return foldedMatchAt(subject, pattern, at); };
    qsizetype i = from;
#ifdef KORVI_PAIR_SCAN
    const PairMask pairs(first, last);
    for (; i + m - 1 + 8 <= n; i += 8) {
        unsigned mask = pairs.At(s + i, m);
        while (mask) {
            const int bit = __builtin_ctz(mask); // two mask bits per character
            const qsizetype at = i + bit / 2;
            if (matchesAt(at))
                return at;
            if (++misses > kMaxMisses) {
                resume = at + 1;
                return -2;
            }
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (first.has(s[i]) && last.has(s[i + m - 1])) {
            if (matchesAt(i))
                return i;
            if (++misses > kMaxMisses) {
                resume = i + 1;
                return -2;
            }
        }
    }
    return -1;
}

// The same from the candidate top towards the start; resume is then the next top.
qsizetype prefilterUp(QStringView subject, QStringView pattern, qsizetype top, const Variants &first,
                      const Variants &last, qsizetype &resume)
{
    const char16_t *s = subject.utf16();
    const qsizetype m = pattern.size();
    qsizetype misses = 0;
    const auto matchesAt = [&](qsizetype at) { return foldedMatchAt(subject, pattern, at); };
    qsizetype i = top;
#ifdef KORVI_PAIR_SCAN
    const PairMask pairs(first, last);
    for (; i >= 7; i -= 8) {
        const qsizetype base = i - 7;
        unsigned mask = pairs.At(s + base, m);
        while (mask) {
            const int bit = 31 - __builtin_clz(mask); // the higher of the character's two bits
            const qsizetype at = base + bit / 2;
            if (matchesAt(at))
                return at;
            if (++misses > kMaxMisses) {
                resume = at - 1;
                return -2;
            }
            mask &= ~(3u << (bit - 1));
        }
    }
#endif
    for (; i >= 0; --i) {
        if (first.has(s[i]) && last.has(s[i + m - 1])) {
            if (matchesAt(i))
                return i;
            if (++misses > kMaxMisses) {
                resume = i - 1;
                return -2;
            }
        }
    }
    return -1;
}

} // namespace

qsizetype ScanDownCaseless(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk)
{
    const qsizetype n = subject.size();
    const qsizetype m = foldedPattern.size();
    if (m == 0 || start < 0 || start + m > n)
        return 0;
    const Variants first = variantsOf(foldedPattern[0].unicode());
    const Variants last = variantsOf(foldedPattern[m - 1].unicode());
    if (first.count > 0 && last.count > 0) {
        qsizetype resume = 0;
        const qsizetype at = prefilterDown(subject, foldedPattern, start, first, last, resume);
        if (at >= 0)
            return at + 1;
        if (at == -1 || resume + m > n)
            return 0;
        start = resume;
    }
    // Too many near misses, or a pattern that starts or ends with a character of many folds:
    // the text is folded as it is scanned instead.
    return foldingScanDown(subject, foldedPattern, start, chunk);
}

qsizetype ScanUpCaseless(QStringView subject, QStringView foldedPattern, qsizetype start, qsizetype chunk)
{
    const qsizetype n = subject.size();
    const qsizetype m = foldedPattern.size();
    const qsizetype top = std::min(start - 2, n - m);
    if (m == 0 || top < 0)
        return 0;
    const Variants first = variantsOf(foldedPattern[0].unicode());
    const Variants last = variantsOf(foldedPattern[m - 1].unicode());
    if (first.count > 0 && last.count > 0) {
        qsizetype resume = 0;
        const qsizetype at = prefilterUp(subject, foldedPattern, top, first, last, resume);
        if (at >= 0)
            return at + 1;
        if (at == -1 || resume < 0)
            return 0;
        start = resume + 2;
    }
    return foldingScanUp(subject, foldedPattern, start, chunk);
}

std::optional<qsizetype> FindStep(QStringView subject, qsizetype selStart, const SearchSettings &settings)
{
    // Right after a find the selection starts at the match: move on by one, so that an
    // occurrence overlapping the previous one is found next.
    const qsizetype step = (selStart == settings.LastFoundStart && !settings.FindRestart) ? 1 : 0;
    const qsizetype start = selStart + step;

    qsizetype found = 0;
    if (settings.FindMatchCase != 0) {
        found = settings.FindDirection == 1 ? ScanDown(subject, settings.FindText, start)
                                            : ScanUp(subject, settings.FindText, start);
    } else {
        const QString pattern = FoldCase(settings.FindText);
        found = settings.FindDirection == 1 ? ScanDownCaseless(subject, pattern, start)
                                            : ScanUpCaseless(subject, pattern, start);
    }
    if (found == 0)
        return std::nullopt;
    return found - 1;
}
