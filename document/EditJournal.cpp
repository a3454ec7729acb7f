#include "document/EditJournal.h"

#include <algorithm>
#include <cstring>

namespace {

// Edits kept for copies of the text to follow. Past these, typing on for long without the text
// being needed, putting it together afresh is cheaper than replaying them.
constexpr size_t kJournalEdits = 4096;
constexpr qsizetype kJournalCharacters = qsizetype(1) << 18;

} // namespace

bool EditJournal::Add(const Edit &edit)
{
    const bool follows = m_edits.empty() || m_edits.back().to == edit.from;
    if (!follows)
        Clear();
    m_edits.push_back(edit);
    m_size += edit.size();
    // The newest edit stays however long: one long change (a Replace All) is brought into a copy
    // by one replace, cheaper than putting the whole text together again.
    while (m_edits.size() > 1 && (m_edits.size() > kJournalEdits || m_size > kJournalCharacters)) {
        m_size -= m_edits.front().size();
        m_edits.pop_front();
    }
    return follows;
}

void EditJournal::Clear()
{
    m_edits.clear();
    m_size = 0;
}

bool EditJournal::Follow(QString &copy, quint64 from, quint64 now, const std::function<QString(QStringView)> &convert) const
{
    if (from == now)
        return true;
    if (m_edits.empty() || m_edits.back().to != now || from < m_edits.front().from)
        return false;
    // Revisions grow along the journal, one edit to the next.
    const auto first = std::lower_bound(m_edits.begin(), m_edits.end(), from,
                                        [](const Edit &e, quint64 revision) { return e.from < revision; });
    if (first == m_edits.end() || first->from != from)
        return false;
    // Plain edits are replayed in runs; a change of many pieces is made in place between them.
    for (auto e = first; e != m_edits.end();) {
        if (e->change) {
            if (!e->change->ApplyTo(copy, e->inverse, convert))
                return false;
            ++e;
            continue;
        }
        auto last = e;
        while (last != m_edits.end() && !last->change)
            ++last;
        if (!replay(copy, e, last, convert))
            return false;
        e = last;
    }
    return true;
}

bool EditJournal::replay(QString &copy, std::deque<Edit>::const_iterator first, std::deque<Edit>::const_iterator last,
                         const std::function<QString(QStringView)> &convert)
{
    const auto insertedOf = [&](const Edit &e) { return convert ? convert(e.inserted) : e.inserted; };
    if (first + 1 == last) {
        if (first->start < 0 || first->removed < 0 || first->start + first->removed > copy.size())
            return false;
        copy.replace(first->start, first->removed, insertedOf(*first));
        return true;
    }
    // A gap buffer: the gap goes from edit to edit, so typing in one place moves the text after
    // it once, not once per key.
    qsizetype growth = 0;
    for (auto e = first; e != last; ++e)
        growth += e->inserted.size();
    const qsizetype length = copy.size();
    copy.resize(length + growth);
    QChar *d = copy.data();
    qsizetype g0 = length; // the gap: [g0, g1)
    qsizetype g1 = copy.size();
    const auto moveGap = [&](qsizetype to) {
        if (to < g0) {
            std::memmove(d + g1 - (g0 - to), d + to, static_cast<size_t>(g0 - to) * sizeof(QChar));
            g1 -= g0 - to;
        } else if (to > g0) {
            std::memmove(d + g0, d + g1, static_cast<size_t>(to - g0) * sizeof(QChar));
            g1 += to - g0;
        }
        g0 = to;
    };
    for (auto e = first; e != last; ++e) {
        const qsizetype textLength = g0 + (copy.size() - g1);
        if (e->start < 0 || e->removed < 0 || e->start + e->removed > textLength)
            return false; // cannot happen; the copy is to be taken afresh
        moveGap(e->start);
        g1 += e->removed;
        const QString inserted = insertedOf(*e);
        std::copy(inserted.constData(), inserted.constData() + inserted.size(), d + g0);
        g0 += inserted.size();
    }
    moveGap(g0 + (copy.size() - g1));
    copy.resize(g0);
    return true;
}
