#include "search/ReplaceAll.h"

#include "search/FindStep.h"

#include <QStringMatcher>
#include <limits>
#include <vector>

namespace {

// The result of replacing the given matches (each m characters long, in order, not
// overlapping) of subject.
ReplaceAllResult replaceMatches(QStringView subject, const std::vector<qsizetype> &matches, qsizetype m,
                                QStringView replacement)
{
    ReplaceAllResult result;
    if (matches.empty())
        return result;
    const qsizetype n = subject.size();
    const auto isCrLfMiddle = [&](qsizetype i) {
        return i > 0 && i < n && subject[i - 1] == QLatin1Char('\r') && subject[i] == QLatin1Char('\n');
    };
    qsizetype start = matches.front();
    qsizetype end = matches.back() + m;
    if (isCrLfMiddle(start))
        --start;
    if (isCrLfMiddle(end))
        ++end;

    QString out;
    out.reserve(end - start + static_cast<qsizetype>(matches.size()) * (replacement.size() - m));
    result.pieces.reserve(matches.size());
    // Every piece that takes in no break shares this one string.
    const QString shared = replacement.toString();
    qsizetype copied = start;
    for (qsizetype at : matches) {
        out.append(subject.mid(copied, at - copied));
        out.append(shared);
        copied = at + m;
        ReplaceAllResult::Piece piece{at, at + m, shared};
        if (isCrLfMiddle(piece.start)) {
            --piece.start;
            piece.text.prepend(QLatin1Char('\r'));
        }
        if (isCrLfMiddle(piece.end)) {
            ++piece.end;
            piece.text.append(QLatin1Char('\n'));
        }
        result.pieces.push_back(std::move(piece));
    }
    out.append(subject.mid(copied, end - copied));

    result.count = static_cast<int>(matches.size());
    result.start = start;
    result.end = end;
    result.replacement = std::move(out);
    return result;
}

} // namespace

ReplaceAllResult ReplaceAllIn(QStringView subject, QStringView compared, QStringView pattern,
                              QStringView replacement)
{
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    if (m == 0 || compared.size() != n || m > n)
        return {};
    // The matcher's skip table is built once for the whole run of matches.
    const QStringMatcher matcher(pattern.toString(), Qt::CaseSensitive);
    std::vector<qsizetype> matches;
    for (qsizetype at = matcher.indexIn(compared, 0); at >= 0; at = matcher.indexIn(compared, at + m))
        matches.push_back(at);
    return replaceMatches(subject, matches, m, replacement);
}

std::optional<ReplaceAllResult> ReplaceAllCaselessIn(QStringView subject, QStringView foldedPattern,
                                                     QStringView replacement)
{
    const qsizetype n = subject.size();
    const qsizetype m = foldedPattern.size();
    // Of the pattern's characters without case, the one seen least often where the text begins.
    constexpr qsizetype kSample = 4096;
    const QStringView sample = subject.left(std::min(kSample, n));
    qsizetype anchor = -1;
    qsizetype fewest = std::numeric_limits<qsizetype>::max();
    for (qsizetype k = 0; k < m && fewest > 0; ++k) {
        if (!IsCaseless(foldedPattern[k].unicode()))
            continue;
        const qsizetype seen = sample.count(foldedPattern[k]);
        if (seen < fewest) {
            anchor = k;
            fewest = seen;
        }
    }
    if (anchor < 0)
        return std::nullopt;
    if (m > n)
        return ReplaceAllResult();

    const QChar c = foldedPattern[anchor];
    std::vector<qsizetype> matches;
    qsizetype free = 0; // where the next match may begin, not to overlap the last
    for (qsizetype at = subject.indexOf(c, anchor); at >= 0; at = subject.indexOf(c, std::max(at + 1, free + anchor))) {
        const qsizetype begin = at - anchor;
        if (begin + m > n)
            break;
        qsizetype i = 0;
        while (i < m && FoldedCharAt(subject, begin + i) == foldedPattern[i].unicode())
            ++i;
        if (i == m) {
            matches.push_back(begin);
            free = begin + m;
        }
    }
    return replaceMatches(subject, matches, m, replacement);
}
