#include "search/ReplaceAll.h"

#include <QStringMatcher>
#include <vector>

ReplaceAllResult ReplaceAllIn(QStringView subject, QStringView compared, QStringView pattern,
                              QStringView replacement)
{
    ReplaceAllResult result;
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    if (m == 0 || compared.size() != n || m > n)
        return result;
    // The matcher's skip table is built once for the whole run of matches.
    const QStringMatcher matcher(pattern.toString(), Qt::CaseSensitive);
    std::vector<qsizetype> matches;
    for (qsizetype at = matcher.indexIn(compared, 0); at >= 0; at = matcher.indexIn(compared, at + m))
        matches.push_back(at);
    if (matches.empty())
        return result;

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
    qsizetype copied = start;
    for (qsizetype at : matches) {
        out += subject.mid(copied, at - copied);
        out += replacement;
        copied = at + m;
        ReplaceAllResult::Piece piece{at, at + m, replacement.toString()};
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
    out += subject.mid(copied, end - copied);

    result.count = static_cast<int>(matches.size());
    result.start = start;
    result.end = end;
    result.replacement = std::move(out);
    return result;
}
