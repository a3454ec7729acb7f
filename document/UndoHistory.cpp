/*
 * Keeps steps on two stacks, newest last: Record pushes onto the undo stack and empties redo, Undo
 * moves the newest group from undo to redo, and Redo moves it back. Undo and Redo make no edits
 * themselves; they call the given Replace or Apply. The saved mark is an undo-stack size that
 * AtSaved compares against.
 */
#include "document/UndoHistory.h"

#include "text/LineBreak.h"

#include <algorithm>

void UndoHistory::Record(Step step)
{
    m_redo.clear();
    // The saved text was among the steps redo would have made again: none leads back to it.
    if (m_saved > m_undo.size())
        m_savedKnown = false;
    // Inside BeginGroup/EndGroup every step shares the open group's id; otherwise each step takes
    // a fresh id and is undone alone.
    step.group = m_openGroup ? m_openGroup : m_nextGroup++;
    step.grouped = m_openGroup != 0;
    // A run of typed characters, the caret not moved in between, is one step.
    if (!m_undo.empty() && !m_openGroup && step.typed && step.removed.isEmpty() && !AtSaved()) {
        Step &last = m_undo.back();
        const int end = last.start + static_cast<int>(last.inserted.size());
        const auto hasBreak = [](const QString &t) {
            return std::any_of(t.begin(), t.end(), [](QChar c) { return LineBreaks::StartsBlock(c.unicode()); });
        };
        // Example: last step inserted "ab" at 10 (end 12); "c" typed at 12 with anchor and caret
        // at 12 becomes "abc". Text holding a line break never merges either way.
        if (last.typed && !last.grouped && last.removed.isEmpty() && step.start == end && step.anchorBefore == end
            && step.positionBefore == end && !hasBreak(step.inserted) && !hasBreak(last.inserted)) {
            last.inserted += step.inserted;
            return;
        }
    }
    m_undo.push_back(std::move(step));
}

void UndoHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_savedKnown = false;
}

bool UndoHistory::Undo(const Replace &replace, const Apply &apply, int &anchor, int &position)
{
    if (m_undo.empty())
        return false;
    const quint64 group = m_undo.back().group;
    while (!m_undo.empty() && m_undo.back().group == group) {
        Step step = std::move(m_undo.back());
        m_undo.pop_back();
        if (step.change)
            apply(step.change, true);
        else
            replace(step.start, step.start + static_cast<int>(step.inserted.size()), step.removed);
        // Set on every pass; the last step popped is the group's oldest, so the selection from
        // before the whole group wins.
        anchor = step.anchorBefore;
        position = step.positionBefore;
        m_redo.push_back(std::move(step));
    }
    return true;
}

bool UndoHistory::Redo(const Replace &replace, const Apply &apply, int &caret)
{
    if (m_redo.empty())
        return false;
    const quint64 group = m_redo.back().group;
    while (!m_redo.empty() && m_redo.back().group == group) {
        Step step = std::move(m_redo.back());
        m_redo.pop_back();
        if (step.change) {
            apply(step.change, false);
            caret = static_cast<int>(step.change->NewEnd());
        } else {
            replace(step.start, step.start + static_cast<int>(step.removed.size()), step.inserted);
            // Redo runs oldest first, so the caret ends at the end of the group's newest step.
            caret = step.start + static_cast<int>(step.inserted.size());
        }
        m_undo.push_back(std::move(step));
    }
    return true;
}

qsizetype UndoHistory::Bytes() const
{
    qsizetype bytes = 0;
    for (const std::vector<Step> *steps : {&m_undo, &m_redo}) {
        for (const Step &step : *steps) {
            // Counts capacity rather than size, since reserved space is held too.
            bytes += static_cast<qsizetype>(sizeof(Step))
                     + (step.removed.capacity() + step.inserted.capacity()) * static_cast<qsizetype>(sizeof(QChar));
            if (step.change)
                bytes += step.change->Bytes();
        }
    }
    return bytes;
}
