#pragma once

#include "document/TextChange.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Undo and redo kept as changes of the text, so that they give back each break's kind and the
// selection exactly. Steps of one group are undone together; a run of typed characters, the
// caret not moved in between, is one step.
class UndoHistory {
public:
    // One change: `removed` at `start` replaced by `inserted`, or the pieces of `change`, the
    // selection [anchorBefore, positionBefore] before it.
    struct Step {
        int start = 0;
        QString removed;
        QString inserted;
        std::shared_ptr<const TextChange> change;
        int anchorBefore = 0;
        int positionBefore = 0;
        bool typed = false;
        quint64 group = 0;
        // Made with others as one group (a break and its indent): typing after it is a step of its own.
        bool grouped = false;
    };
    // Makes the change of a step, or takes it back: [start, end) of the text becomes text.
    using Replace = std::function<void(int start, int end, const QString &text)>;
    // Makes a change of many pieces, or takes it back (inverse).
    using Apply = std::function<void(const std::shared_ptr<const TextChange> &change, bool inverse)>;

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // A new step; nothing is left to redo.
    void Record(Step step);
    // Forgets every step; the text as it is then is no longer known as the saved one.
    void Clear();
    // The text as it is now is the one saved (or loaded): undo and redo that come back to it
    // bring it back exactly, so the next typed character starts a step of its own.
    void MarkSaved()
    {
        m_saved = m_undo.size();
        m_savedKnown = true;
    }
    // The document differs from its file in more than the text (another encoding, a copy
    // restored): no undo brings it back.
    void ForgetSaved() { m_savedKnown = false; }
    // Whether the steps undone and redone since MarkSaved have brought the text back to it.
    bool AtSaved() const { return m_savedKnown && m_undo.size() == m_saved; }
    // Steps recorded from BeginGroup to EndGroup are one group.
    void BeginGroup() { m_openGroup = m_nextGroup++; }
    void EndGroup() { m_openGroup = 0; }

    // Takes back the newest group, newest step first; false when there is none. anchor and
    // position become the selection from before the group.
    bool Undo(const Replace &replace, const Apply &apply, int &anchor, int &position);
    // Makes the newest group undone again, oldest step first; caret becomes the end of the last.
    bool Redo(const Replace &replace, const Apply &apply, int &caret);
    // The memory the steps hold, in bytes.
    qsizetype Bytes() const;

private:
    quint64 m_nextGroup = 1;
    quint64 m_openGroup = 0;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    // The number of steps to undo when the text was saved; between groups only.
    size_t m_saved = 0;
    bool m_savedKnown = false;
};
