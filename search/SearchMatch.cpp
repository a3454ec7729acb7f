#include "search/SearchMatch.h"

#include "search/FindStep.h"

#include <QChar>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr char16_t kVoicedMark = 0x3099;     // combining ゛, what ﾞ stands for
constexpr char16_t kSemiVoicedMark = 0x309A; // combining ゜, what ﾟ stands for

// The fold of each character of the Basic Multilingual Plane for one pair of choices, from Qt's
// Unicode data: the <wide> and <narrow> decompositions for width, and for kana the katakana
// standing 0x60 after a hiragana letter of the same kind (the two blocks are laid out alike).
std::vector<char16_t> makeWidthKanaTable(bool width, bool kana)
{
    std::vector<char16_t> t(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c) {
        char32_t u = c;
        if (width && !QChar::isSurrogate(c)) {
            const QChar::Decomposition tag = QChar::decompositionTag(u);
            if (tag == QChar::Wide || tag == QChar::Narrow) {
                const QString d = QChar::decomposition(u);
                if (d.size() == 1)
                    u = d.at(0).unicode();
            }
        }
        if (kana && QChar::script(u) == QChar::Script_Hiragana && QChar::decompositionTag(u) != QChar::Vertical) {
            const char32_t k = u + 0x60;
            if (QChar::script(k) == QChar::Script_Katakana && QChar::category(k) == QChar::category(u)
                && QChar::decompositionTag(k) != QChar::Vertical)
                u = k;
        }
        t[c] = char16_t(u);
    }
    return t;
}

const char16_t *widthKanaTable(bool width, bool kana)
{
    // Made once, the first time any is asked for; a count on its own thread may ask at once.
    static const std::array<std::vector<char16_t>, 4> tables = {
        makeWidthKanaTable(false, false), makeWidthKanaTable(true, false), makeWidthKanaTable(false, true),
        makeWidthKanaTable(true, true)};
    return tables[(width ? 1 : 0) | (kana ? 2 : 0)].data();
}

// A base character and a following voiced or semi-voiced mark as one character, or 0 when they
// do not compose.
char16_t composed(char16_t base, char16_t mark)
{
    const QString pair = QString(QChar(base)) + QChar(mark);
    const QString nfc = pair.normalized(QString::NormalizationForm_C);
    return nfc.size() == 1 ? nfc.at(0).unicode() : char16_t(0);
}

// A text folded, and where each folded character came from: a join is a folded index where two
// characters of the text (a kana and its mark) became one.
struct Folded {
    QString text;
    std::vector<qsizetype> joins;
    qsizetype size = 0; // of the folded text, also when it is the text itself, not kept here

    // The index in the text where folded character i begins (i may be text.size()).
    qsizetype toText(qsizetype i) const
    {
        return i + (std::lower_bound(joins.begin(), joins.end(), i) - joins.begin());
    }
    // The first folded index whose character begins at or after p in the text.
    qsizetype fromText(qsizetype p) const
    {
        qsizetype lo = std::max<qsizetype>(0, p - qsizetype(joins.size()));
        qsizetype hi = std::min(p, size);
        if (joins.empty())
            return std::max<qsizetype>(0, hi);
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (toText(mid) >= p)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
};

Folded fold(QStringView text, bool width, bool kana)
{
    Folded out;
    const char16_t *table = widthKanaTable(width, kana);
    // Written through a pointer, a character at a time: appending would cost most of a search.
    out.text = QString(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.text.data());
    const char16_t *in = text.utf16();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = table[in[i]];
        if (width && (c == kVoicedMark || c == kSemiVoicedMark) && n > 0) {
            const char16_t joined = composed(o[n - 1], c);
            if (joined) {
                // The mark joins the kana before it: kana folding then applies to the whole.
                o[n - 1] = table[joined];
                out.joins.push_back(n - 1);
                continue;
            }
        }
        o[n++] = c;
    }
    out.text.truncate(n);
    out.size = n;
    return out;
}

bool isLowSurrogateAt(QStringView s, qsizetype i)
{
    return i > 0 && i < s.size() && QChar::isLowSurrogate(s[i].unicode()) && QChar::isHighSurrogate(s[i - 1].unicode());
}

// Whether i lies inside a CR LF or a surrogate pair, where no match may begin or end.
bool splitsPair(QStringView s, qsizetype i)
{
    if (i <= 0 || i >= s.size())
        return false;
    return (s[i - 1] == u'\r' && s[i] == u'\n') || isLowSurrogateAt(s, i);
}

QRegularExpression::PatternOptions regexOptions(const SearchSettings &settings)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
    if (settings.FindMatchCase == 0)
        options |= QRegularExpression::CaseInsensitiveOption;
    return options;
}

// CR, LF and CR LF all end a line for ^, $ and the dot.
const QString kLineEnds = QStringLiteral("(*ANYCRLF)");

// The pattern's literal characters folded as the text is; a character that folds to one the
// pattern language treats specially (＊ to *) is escaped so it stays literal.
QString foldPattern(const QString &pattern, bool width, bool kana)
{
    if (!width && !kana)
        return pattern;
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size()) {
            out += pattern.mid(i, 2);
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < pattern.size() && pattern[j] != u'\\')
            ++j;
        const Folded f = fold(QStringView(pattern).mid(i, j - i), width, kana);
        const QStringView original = QStringView(pattern).mid(i, j - i);
        for (qsizetype k = 0; k < f.text.size(); ++k) {
            const QChar c = f.text[k];
            const QChar was = original[f.toText(k)];
            if (c != was && c.unicode() < 0x80 && !c.isLetterOrNumber() && !c.isSpace())
                out += u'\\';
            out += c;
        }
        i = j;
    }
    return out;
}

SearchMatch withGroups(SearchMatch match, const Folded &f, const QRegularExpressionMatch &m)
{
    const int last = std::min(9, m.lastCapturedIndex());
    for (int k = 0; k <= last; ++k) {
        if (m.capturedStart(k) < 0) {
            match.groups.emplace_back(-1, 0);
            continue;
        }
        const qsizetype a = f.toText(m.capturedStart(k));
        match.groups.emplace_back(a, f.toText(m.capturedEnd(k)) - a);
    }
    return match;
}

std::optional<SearchMatch> regexStep(QStringView subject, const Folded &f, QStringView s, qsizetype start,
                                     const QRegularExpression &re, bool down)
{
    if (down) {
        if (start > subject.size())
            return std::nullopt; // past an empty match at the very end
        qsizetype from = f.fromText(start);
        while (from <= s.size()) {
            const QRegularExpressionMatch m = re.match(s, from);
            if (!m.hasMatch())
                return std::nullopt;
            const qsizetype a = f.toText(m.capturedStart());
            const qsizetype b = f.toText(m.capturedEnd());
            if (!splitsPair(subject, a) && !splitsPair(subject, b))
                return withGroups(SearchMatch{a, b - a, {}}, f, m);
            from = m.capturedStart() + 1;
            if (isLowSurrogateAt(s, from))
                ++from;
        }
        return std::nullopt;
    }
    // Up: the last match that begins at or before the 0-based start - 2, as FindStep's rule.
    qsizetype from = f.fromText(start - 1) - 1;
    while (from >= 0) {
        QRegularExpressionMatch m;
        const qsizetype at = s.lastIndexOf(re, from, &m);
        if (at < 0)
            return std::nullopt;
        const qsizetype a = f.toText(m.capturedStart());
        const qsizetype b = f.toText(m.capturedEnd());
        if (!splitsPair(subject, a) && !splitsPair(subject, b))
            return withGroups(SearchMatch{a, b - a, {}}, f, m);
        from = at - 1;
    }
    return std::nullopt;
}

// A search text made ready once for many steps over one text: the text folded (or, with no
// folding, the text itself, not copied) and the pattern folded and compiled.
struct Prepared {
    Folded folded;
    QStringView text; // folded.text, or the subject itself
    QString pattern;  // plain search: folded as the text, and case-folded when ignoring case
    QRegularExpression re;
    bool regex = false;
    bool matchCase = false;

    Prepared(QStringView subject, const SearchSettings &settings)
        : regex(settings.Regex)
        , matchCase(settings.FindMatchCase != 0)
    {
        const bool width = settings.IgnoreWidth;
        const bool kana = settings.IgnoreKana;
        if (width || kana) {
            folded = fold(subject, width, kana);
            text = folded.text;
        } else {
            text = subject;
            folded.size = subject.size();
        }
        if (regex) {
            re = QRegularExpression(kLineEnds + foldPattern(settings.FindText, width, kana), regexOptions(settings));
        } else {
            pattern = fold(settings.FindText, width, kana).text;
            if (!matchCase)
                pattern = FoldCase(pattern);
        }
    }
};

std::optional<SearchMatch> preparedStep(QStringView subject, const Prepared &p, qsizetype start, bool down)
{
    const Folded &f = p.folded;
    if (p.regex)
        return regexStep(subject, f, p.text, start, p.re, down);
    qsizetype found = 0;
    if (p.matchCase)
        found = down ? ScanDown(p.text, p.pattern, f.fromText(start)) : ScanUp(p.text, p.pattern, f.fromText(start - 1) + 1);
    else
        found = down ? ScanDownCaseless(p.text, p.pattern, f.fromText(start))
                     : ScanUpCaseless(p.text, p.pattern, f.fromText(start - 1) + 1);
    if (found == 0)
        return std::nullopt;
    const qsizetype a = f.toText(found - 1);
    const qsizetype b = f.toText(found - 1 + p.pattern.size());
    return SearchMatch{a, b - a, {}};
}

// Whether a window of the text may begin or end at i: not inside a surrogate pair, and (with
// width folding) not just before a voiced or semi-voiced mark that may join the kana before it.
// Folding from such a place gives, character for character, what folding the whole text gives.
bool foldBoundary(QStringView s, qsizetype i, const char16_t *table, bool width)
{
    if (i <= 0 || i >= s.size())
        return true;
    if (isLowSurrogateAt(s, i))
        return false;
    const char16_t c = table[s[i].unicode()];
    return !(width && (c == kVoicedMark || c == kSemiVoicedMark));
}

// A plain search with width or kana folding, folding one stretch of the text at a time from the
// caret on (the way ignoring case scans): a step near the caret costs only the stretch it reads,
// and no folded copy of the whole text is made. A stretch small enough to stay in the cache is
// folded and scanned while it is there.
std::optional<SearchMatch> windowedStep(QStringView subject, qsizetype start, const SearchSettings &settings, bool down)
{
    const bool width = settings.IgnoreWidth;
    const bool kana = settings.IgnoreKana;
    const bool matchCase = settings.FindMatchCase != 0;
    QString pattern = fold(settings.FindText, width, kana).text;
    if (!matchCase)
        pattern = FoldCase(pattern);
    const char16_t *table = widthKanaTable(width, kana);
    const qsizetype size = subject.size();
    const qsizetype length = pattern.size();
    // A folded character stands for at most two of the text.
    const qsizetype reach = 2 * length + 2;
    const qsizetype window = std::max<qsizetype>(1 << 16, 4 * reach);
    start = std::clamp<qsizetype>(start, 0, size + 2);
    // The characters of the text a match may begin with, as they stand: those folding to the
    // pattern's first character, and (to be safe) surrogates and the marks that join a kana. A
    // stretch with none of them is passed over without folding it.
    std::vector<uint8_t> opens(0x10000, 0);
    if (length > 0) {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t t = table[c];
            const char16_t one[1] = {t};
            const char16_t folded = matchCase ? t : FoldedCharAt(QStringView(one, 1), 0);
            opens[c] = QChar::isSurrogate(c) || folded == pattern[0].unicode()
                || (width && (t == kVoicedMark || t == kSemiVoicedMark));
        }
    }
    const char16_t *raw = subject.utf16();
    const uint8_t *open = opens.data();
    const auto anyOpens = [raw, open](qsizetype from, qsizetype to) {
        uint8_t seen = 0;
        for (qsizetype i = std::max<qsizetype>(0, from); i < to; ++i)
            seen |= open[raw[i]];
        return seen != 0;
    };
    for (;;) {
        qsizetype a = 0;
        qsizetype b = size;
        if (down) {
            if (start > size)
                return std::nullopt;
            a = start;
            b = std::min(size, a + window);
        } else {
            b = std::clamp<qsizetype>(start + reach, 0, size);
            a = std::max<qsizetype>(0, std::min(b - window, start - 1));
        }
        // A stretch begins and ends where folding the whole text would also break: never inside
        // a surrogate pair nor between a kana and a mark that joins it.
        while (!foldBoundary(subject, a, table, width))
            --a;
        while (!foldBoundary(subject, b, table, width))
            ++b;
        if (length > 0 && !anyOpens(down ? start : a, b)) {
            // No match begins here (nor one with a joined kana: its mark would be seen).
            if (down ? b >= size : a <= 0)
                return std::nullopt;
            start = down ? b : a + 1;
            continue;
        }
        const Folded f = fold(subject.mid(a, b - a), width, kana);
        const QStringView text = f.text;
        qsizetype found = 0;
        if (down) {
            const qsizetype from = f.fromText(start - a);
            found = matchCase ? ScanDown(text, pattern, from) : ScanDownCaseless(text, pattern, from);
        } else {
            const qsizetype from = f.fromText(start - 1 - a) + 1;
            found = matchCase ? ScanUp(text, pattern, from) : ScanUpCaseless(text, pattern, from);
        }
        if (found) {
            const qsizetype first = a + f.toText(found - 1);
            const qsizetype last = a + f.toText(found - 1 + length);
            return SearchMatch{first, last - first, {}};
        }
        if (down) {
            if (b >= size)
                return std::nullopt;
            // Every place a match could begin and still end in this stretch is tried; the next
            // stretch takes up from the first that could not.
            const qsizetype untried = std::max<qsizetype>(f.fromText(start - a), f.size - length + 1);
            start = std::max(start + 1, a + f.toText(std::min(untried, f.size)));
        } else {
            if (a <= 0)
                return std::nullopt;
            start = a + 1; // every match beginning at a or later is tried
        }
    }
}

std::optional<SearchMatch> oneStep(QStringView subject, qsizetype selStart, const SearchSettings &settings)
{
    if (!FoldsOrPattern(settings)) {
        const std::optional<qsizetype> at = FindStep(subject, selStart, settings);
        if (!at)
            return std::nullopt;
        return SearchMatch{*at, settings.FindText.size(), {}};
    }
    const qsizetype step = (selStart == settings.LastFoundStart && !settings.FindRestart) ? 1 : 0;
    qsizetype start = selStart + step;
    // Stepping past an empty match never stops inside a CR LF or a surrogate pair.
    if (step && settings.FindDirection == 1 && splitsPair(subject, start))
        ++start;
    if (!settings.Regex)
        return windowedStep(subject, start, settings, settings.FindDirection == 1);
    const Prepared prepared(subject, settings);
    return preparedStep(subject, prepared, start, settings.FindDirection == 1);
}

} // namespace

bool FoldsOrPattern(const SearchSettings &settings)
{
    return settings.Regex || settings.IgnoreWidth || settings.IgnoreKana;
}

QString FoldText(QStringView text, bool width, bool kana)
{
    return fold(text, width, kana).text;
}

QString PatternError(const QString &pattern)
{
    const QRegularExpression re(kLineEnds + pattern);
    if (re.isValid())
        return QString();
    const qsizetype at = std::max<qsizetype>(0, re.patternErrorOffset() - kLineEnds.size());
    return QStringLiteral("正規表現 \"%1\" が正しくありません: %2 (%3 文字目)")
        .arg(pattern, re.errorString())
        .arg(at + 1);
}

QString CheckReplacement(const QString &pattern, const QString &replacement)
{
    const QRegularExpression re(kLineEnds + pattern);
    const int groups = re.captureCount();
    for (qsizetype i = 0; i + 1 < replacement.size(); ++i) {
        if (replacement[i] != u'\\')
            continue;
        const QChar next = replacement[i + 1];
        if (next >= u'0' && next <= u'9' && next.digitValue() > groups) {
            return QStringLiteral("置換後の文字列の \\%1 に当たるグループが正規表現 \"%2\" にありません。")
                .arg(next.digitValue())
                .arg(pattern);
        }
        ++i; // \\ stands for one backslash
    }
    return QString();
}

SearchOutcome SearchStep(QStringView subject, qsizetype selStart, const SearchSettings &settings)
{
    SearchOutcome out;
    if (settings.Regex) {
        out.error = PatternError(settings.FindText);
        if (!out.error.isEmpty())
            return out;
    }
    out.match = oneStep(subject, selStart, settings);
    if (out.match || !settings.Wrap)
        return out;
    // Round the end: from the other end, as a fresh search from there.
    SearchSettings fresh = settings;
    fresh.FindRestart = true;
    out.match = oneStep(subject, settings.FindDirection == 1 ? 0 : subject.size() + 2, fresh);
    out.wrapped = out.match.has_value();
    return out;
}

QString ExpandReplacement(QStringView subject, const SearchMatch &match, const QString &replacement, bool regex)
{
    if (!regex || !replacement.contains(u'\\'))
        return replacement;
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c != u'\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement[++i];
        if (next >= u'0' && next <= u'9') {
            const size_t k = size_t(next.unicode() - u'0');
            if (k < match.groups.size() && match.groups[k].first >= 0)
                out += subject.mid(match.groups[k].first, match.groups[k].second);
        } else if (next == u'\\') {
            out += next;
        } else {
            out += c;
            out += next;
        }
    }
    return out;
}

void ForEachMatch(QStringView subject, const SearchSettings &settings, const std::function<bool(const SearchMatch &)> &f)
{
    if (settings.FindText.isEmpty() || (settings.Regex && !PatternError(settings.FindText).isEmpty()))
        return;
    SearchSettings s = settings;
    s.FindDirection = 1;
    s.Wrap = false;
    if (!FoldsOrPattern(s)) {
        // Plain text: the next match begins where the last ended.
        const QString pattern = s.FindMatchCase ? s.FindText : FoldCase(s.FindText);
        for (qsizetype from = 0;;) {
            const qsizetype found = s.FindMatchCase ? ScanDown(subject, pattern, from) : ScanDownCaseless(subject, pattern, from);
            if (found == 0 || !f(SearchMatch{found - 1, pattern.size(), {}}))
                return;
            from = found - 1 + pattern.size();
        }
    }
    const Prepared prepared(subject, s);
    for (qsizetype from = 0; from <= subject.size();) {
        const std::optional<SearchMatch> m = preparedStep(subject, prepared, from, true);
        if (!m || !f(*m))
            return;
        from = m->start + std::max<qsizetype>(m->length, 1);
        while (splitsPair(subject, from))
            ++from;
    }
}
