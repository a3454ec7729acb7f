#include "search/ReplaceAll.h"

#include "longwork/WorkProgress.h"
#include "search/FindStep.h"
#include "search/SearchMatch.h"

#include <QStringMatcher>
#include <limits>

namespace {

// Gathers the matches, in order, into one change: each match a piece, taking in the half of a
// CR LF it would split.
class Gather {
public:
    Gather(QStringView subject, qsizetype m, QStringView replacement, WorkProgress *progress)
        : m_subject(subject)
        , m_m(m)
        , m_replacement(replacement)
        , m_progress(progress)
    {
    }

    // False once the work is cancelled: the scan then stops.
    bool Going(qsizetype at)
    {
        // Told now and then, not at every match: a text of one letter has millions.
        if (!m_progress || (++m_sinceReport & 0xFFF) != 0)
            return true;
        m_progress->Report(at, m_subject.size());
        m_cancelled = m_progress->CancelRequested();
        return !m_cancelled;
    }

    void Match(qsizetype at)
    {
        const bool cr = isCrLfMiddle(at);
        const bool lf = isCrLfMiddle(at + m_m);
        const qsizetype start = at - (cr ? 1 : 0);
        const qsizetype end = at + m_m + (lf ? 1 : 0);
        ++m_matches;
        if (m_open && start < m_pending.end) {
            // The match begins with the LF the last piece took in (and that piece ends with the
            // CR of it): both are one piece, with the texts of both.
            if (!m_pending.joined) {
                m_pending.joined = true;
                m_pending.newText = newTextOf(m_pending.cr, false);
            }
            m_pending.newText += m_replacement;
            if (lf)
                m_pending.newText += QLatin1Char('\n');
            m_pending.end = end;
            m_pending.lf = lf;
            return;
        }
        flush();
        m_pending = Pending{at, start, end, cr, lf, false, QString()};
        m_open = true;
    }

    ReplaceAllResult Finish()
    {
        ReplaceAllResult result;
        if (m_cancelled)
            return result;
        flush();
        if (m_matches == 0)
            return result;
        m_change->Squeeze();
        result.count = static_cast<int>(m_matches);
        result.change = std::move(m_change);
        return result;
    }

private:
    struct Pending {
        qsizetype at = 0; // where the match begins
        qsizetype start = 0;
        qsizetype end = 0;
        bool cr = false;
        bool lf = false;
        bool joined = false; // of more than one match; then newText is its whole new text
        QString newText;
    };

    bool isCrLfMiddle(qsizetype i) const
    {
        return i > 0 && i < m_subject.size() && m_subject[i - 1] == QLatin1Char('\r') && m_subject[i] == QLatin1Char('\n');
    }
    QString newTextOf(bool cr, bool lf) const
    {
        QString text;
        if (cr)
            text += QLatin1Char('\r');
        text += m_replacement;
        if (lf)
            text += QLatin1Char('\n');
        return text;
    }
    void flush()
    {
        if (!m_open)
            return;
        m_open = false;
        const Pending &p = m_pending;
        if (p.joined)
            m_change->Add(p.start, m_subject.mid(p.start, p.end - p.start), p.newText);
        else
            m_change->Add(p.at, m_subject.mid(p.at, m_m), m_replacement, p.cr, p.lf);
    }

    QStringView m_subject;
    qsizetype m_m;
    QStringView m_replacement;
    std::shared_ptr<TextChange> m_change = std::make_shared<TextChange>();
    Pending m_pending;
    bool m_open = false;
    qsizetype m_matches = 0;
    WorkProgress *m_progress = nullptr;
    unsigned m_sinceReport = 0;
    bool m_cancelled = false;
};

} // namespace

ReplaceAllResult ReplaceAllIn(QStringView subject, QStringView compared, QStringView pattern,
                              QStringView replacement, WorkProgress *progress)
{
    const qsizetype n = subject.size();
    const qsizetype m = pattern.size();
    if (m == 0 || compared.size() != n || m > n)
        return {};
    Gather gather(subject, m, replacement, progress);
    if (m == 1) {
        // One character: a plain scan, which finds every character of a text of one letter
        // far sooner than the matcher's skips.
        const QChar c = pattern[0];
        for (qsizetype at = compared.indexOf(c); at >= 0 && gather.Going(at); at = compared.indexOf(c, at + 1))
            gather.Match(at);
    } else {
        const QStringMatcher matcher(pattern.toString(), Qt::CaseSensitive);
        for (qsizetype at = matcher.indexIn(compared, 0); at >= 0 && gather.Going(at); at = matcher.indexIn(compared, at + m))
            gather.Match(at);
    }
    return gather.Finish();
}

std::optional<ReplaceAllResult> ReplaceAllCaselessIn(QStringView subject, QStringView foldedPattern,
                                                     QStringView replacement, WorkProgress *progress)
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
    Gather gather(subject, m, replacement, progress);
    qsizetype free = 0; // where the next match may begin, not to overlap the last
    for (qsizetype at = subject.indexOf(c, anchor); at >= 0 && gather.Going(at);
         at = subject.indexOf(c, std::max(at + 1, free + anchor))) {
        const qsizetype begin = at - anchor;
        if (begin + m > n)
            break;
        qsizetype i = 0;
        while (i < m && FoldedCharAt(subject, begin + i) == foldedPattern[i].unicode())
            ++i;
        if (i == m) {
            gather.Match(begin);
            free = begin + m;
        }
    }
    return gather.Finish();
}

ReplaceAllResult ReplaceAllMatching(QStringView subject, const SearchSettings &settings, const QString &replacement,
                                    WorkProgress *progress)
{
    auto change = std::make_shared<TextChange>();
    int count = 0;
    bool cancelled = false;
    unsigned sinceReport = 0;
    ForEachMatch(subject, settings, [&](const SearchMatch &m) {
        if (progress && (++sinceReport & 0xFFF) == 0) {
            progress->Report(m.start, subject.size());
            if (progress->CancelRequested()) {
                cancelled = true;
                return false;
            }
        }
        change->Add(m.start, subject.mid(m.start, m.length), ExpandReplacement(subject, m, replacement, settings.Regex));
        ++count;
        return true;
    });
    ReplaceAllResult result;
    if (cancelled || count == 0)
        return result;
    change->Squeeze();
    result.count = count;
    result.change = std::move(change);
    return result;
}
