#pragma once

#include "document/BreakKinds.h"
#include "document/EditJournal.h"
#include "document/UndoHistory.h"
#include "text/LineBreak.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTimer;

// The text of a document as every command sees it, over the QTextDocument a text box shows:
//  - Text() is the whole text; a line break is whatever the text was given with (CR LF, LF or
//    CR); a break typed (or made by the toolkit) is of the typed kind (TypedBreak). Positions count UTF-16 code units of Text(), a CR LF being two, where the document
//    keeps every break as one position; ToModelPosition and ToDocumentPosition map them.
//  - Revision() grows at every change; LastEdit() and FollowEdits() let a copy of Text() follow.
//  - Undo and redo are changes of Text() (UndoHistory), so they give back each break's kind.
// The kind of each break is kept in the block's user state and in a table (BreakKinds). The
// whole text is put together only when asked for, so an edit costs the same however long the
// text is. The model knows no widget: it sees every change of the document, whoever makes it.
// Its work lies in files by concern: TextModelEdits.cpp records the document's changes,
// TextModelChange.cpp makes a change of many pieces, TextModelText.cpp keeps the whole text,
// TextModelPositions.cpp maps positions; TextModel.cpp sets a text, undoes and redoes.
class TextModel : public QObject {
    Q_OBJECT
public:
    explicit TextModel(QTextDocument *document, QObject *parent = nullptr);

    QString Text() const;
    int TextLength() const;
    // The whole text that Text() puts together is kept, and followed through the edits, while it
    // is asked for; once it has not been for this long it is let go (a long text would otherwise
    // stay in memory twice, beside the document's own) and put together again when next needed.
    static constexpr int kIdleTextMs = 10000;
    bool HoldsText() const { return m_hasText; }
    // The text given in pieces: next() gives each in turn and nothing after the last. Nothing is
    // left to undo.
    void SetTextInPieces(const std::function<std::optional<QString>()> &next);
    // [docStart, docEnd) of the document as text, breaks as their kinds.
    QString Range(int docStart, int docEnd) const;

    // Characters of the text, line breaks not counted and a surrogate pair counted once; kept up
    // to date from each change, so asking costs nothing.
    qsizetype CharacterCount() const;
    // The same count for any stretch of text; counts add up over concatenated stretches.
    static qsizetype CountCharacters(QStringView text);

    int ToModelPosition(int documentPosition) const;
    // Inside a CR LF: before it, or after it with roundUp.
    int ToDocumentPosition(int modelPosition, bool roundUp = false) const;
    // Lines end at a CR LF, LF or CR. Numbers count from 1.
    int LineCount() const;
    int LineOfPosition(int position) const;
    int LineStart(int line) const;

    // Replaces the cursor's selection with text, every break of text kept as its kind.
    void Replace(QTextCursor &cursor, const QString &text);
    // Replaces [start, end) of Text() with text.
    void ReplaceRange(int start, int end, const QString &text);
    // Makes a change of many pieces (a Replace All): one change of Text(), undone in one step,
    // which the undo history and the edits followed keep as the change itself, not as the
    // stretch it spans. Where the pieces are few for the text's length only they are touched in
    // the document; where they are many the document is filled anew from the changed text,
    // which then costs less than touching each.
    void ApplyChange(std::shared_ptr<const TextChange> change);
    // The memory the undo history holds, in bytes.
    qsizetype UndoBytes() const { return m_history.Bytes(); }

    // A change the model does not make itself (a key, an input method, a drop) can be undone
    // only when what it removes is known: before it, the model keeps a copy of the document's
    // [docStart, docEnd), or that with a line either side, or nothing when nothing will go.
    void Keep(int docStart, int docEnd);
    void KeepAround(int docStart, int docEnd);
    void KeepNothing();

    using Edit = EditJournal::Edit;
    quint64 Revision() const { return m_revision; }
    // The last change that was known as an edit.
    const Edit &LastEdit() const { return m_lastEdit; }
    // Brings a copy of Text() taken at revision `from` up to date by replaying on it the edits
    // made since, each inserted text first passed through convert (which must keep its length)
    // when given: the copy is moved once per edit at most, never put together anew. False when
    // the edits since are no longer all kept (after many edits, or a new text); the copy is then
    // of no use and is to be taken afresh.
    bool FollowEdits(QString &copy, quint64 from, const std::function<QString(QStringView)> &convert = {}) const
    {
        return m_journal.Follow(copy, from, m_revision, convert);
    }

    // The selection in Text() positions, which undoing the next change gives back.
    void SetSelection(int anchor, int position)
    {
        m_selAnchor = anchor;
        m_selPosition = position;
    }
    // The text as it is now is the one saved or loaded; undo and redo may come back to it.
    void MarkSaved() { m_history.MarkSaved(); }
    void ForgetSaved() { m_history.ForgetSaved(); }
    bool AtSaved() const { return m_history.AtSaved(); }
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    struct Selection {
        int anchor = 0;
        int position = 0;
    };
    // Each gives the selection to show after it, or nothing when there was nothing to do.
    std::optional<Selection> Undo();
    std::optional<Selection> Redo();
    // While on, a line reported as replaced by itself is only shown anew (an input method's
    // preedit text and its underlines), not changed.
    void SetShowingOnly(bool on) { m_showingOnly = on; }
    // The kinds of the new breaks of the change the toolkit is about to make, in order, where
    // not all are typed CR LF (an input method's text holding U+FDD0); none afterwards.
    void SetTypedKinds(std::optional<std::vector<LineBreak>> kinds) { m_typedKinds = std::move(kinds); }
    // Whether Text() has changed since this was last asked; a text set counts, even to the same.
    bool TakeChange()
    {
        const bool changed = m_changePending;
        m_changePending = false;
        return changed;
    }

    // Changes made from BeginGroup to EndGroup are undone together.
    void BeginGroup() { m_history.BeginGroup(); }
    void EndGroup() { m_history.EndGroup(); }

    // Enter, paste and drops type the document's kind of line break: the kind the text set last
    // uses most, CR LF when it has none (or on a tie with CR LF).
    LineBreak TypedBreak() const { return m_typedBreak; }
    void SetTypedBreak(LineBreak kind);
    // The kind every break of the text is, the typed kind when there is none; nothing when the
    // breaks are of more than one kind (U+2029 aside).
    std::optional<LineBreak> Breaks() const;
    // The text with every break (CR LF, LF, CR) as the typed kind; U+2029 stays itself.
    QString WithTypedBreaks(const QString &text) const { return LineBreaks::WithBreaks(text, m_typedBreak); }

signals:
    // Whether there is something to undo or redo may have changed.
    void UndoRedoChanged();
    // A new text was set or the typed kind of break chosen (a change of the text emits its own).
    void BreaksChanged();

private:
    // The kind of the break ending a block of the document.
    static LineBreak kindOf(const QTextBlock &block);
    LineBreak kindAt(int line) const { return static_cast<LineBreak>(m_kinds.At(line)); }
    int count(LineBreak kind) const { return m_kinds.Count(static_cast<uint8_t>(kind)); }
    void onContentsChange(int position, int removed, int added);
    void applyKnownChange(const QTextBlock &first);
    void applyChange(const std::shared_ptr<const TextChange> &change, bool inverse);
    // The two ways of making it: piece by piece, or filling the document anew.
    void changeInPlaces(const std::shared_ptr<const TextChange> &change, bool inverse);
    void changeByFilling(const std::shared_ptr<const TextChange> &change, bool inverse);
    // After either: the count, the edit followed and the undo step.
    void finishChange(quint64 before, const std::shared_ptr<const TextChange> &change, bool inverse, bool counted);
    // Empties the document and fills it with the pieces next() gives; the kinds of its breaks
    // and its character count are set before the box hears of the change.
    void fill(const std::function<std::optional<QString>()> &next);
    // Whether the blocks after a change are the text's own lines; when not, the kinds are read
    // again and the change cannot be undone.
    bool accountedFor(int firstNumber, int removedBreaks);
    // The lines from first on, removedBreaks + 1 of them before the change, now end in kinds and
    // then in the break that ended the last of them.
    void setKinds(const QTextBlock &first, int removedBreaks, std::vector<LineBreak> kinds);
    // A line ending in CR followed by an empty line ending in LF is one CR LF in Text(), so the
    // box must show it as one line too: the pairs among lines [from, to] are noted, and joined
    // once the document has finished the change that made them (it cannot be edited while it
    // reports a change).
    void noteSplitBreaks(int from, int to);
    void joinSplitBreaks();
    // The document's block separator at position was taken out by joinSplitBreaks.
    void joinedAt(int position);
    void record(UndoHistory::Step step);
    // Nothing before this change can be undone.
    void forgetHistory();
    void rebuildKinds();
    int blockModelStart(const QTextBlock &block) const;
    QString buildText() const;
    QString documentText(int docStart, int docEnd) const;
    void journal(const Edit &edit);
    // A change that is not known as an edit: no copy can follow it.
    void forgetEdits();
    void dropText() const;

    void followUndoneBreaks();
    LineBreak m_typedBreak = LineBreak::CrLf;

    QTextDocument *m_document;
    quint64 m_revision = 0;
    bool m_settingText = false;
    bool m_filling = false; // the document filled anew for a change of many pieces
    bool m_replaying = false;
    bool m_showingOnly = false;
    // Where each noted pair's CR ends its line, in the document; joining now.
    std::vector<int> m_splitBreaks;
    bool m_joining = false;
    // Text() has changed since TakeChange was last asked.
    bool m_changePending = false;
    // Kinds of the breaks being inserted by Replace or an undo step; otherwise a break that
    // appears is typed or pasted, so CR LF.
    std::optional<std::vector<LineBreak>> m_pendingKinds;
    std::optional<std::vector<LineBreak>> m_typedKinds;
    // The change of many pieces being made piece by piece; its new breaks' kinds are
    // m_pendingKinds.
    struct KnownChange {
        int start = 0; // where it begins in the text, a CR it keeps included
        std::shared_ptr<const TextChange> change;
        bool inverse = false;
        // The lengths of the stretch it spans in the document, before and after.
        int removedInDocument = 0;
        int addedInDocument = 0;
    };
    std::optional<KnownChange> m_knownChange;
    quint64 m_knownBefore = 0; // the revision before it
    Selection m_selectionBefore; // before the change of many pieces being made
    int m_selAnchor = 0;
    int m_selPosition = 0;
    UndoHistory m_history;
    Edit m_lastEdit;
    EditJournal m_journal;
    // The kind of the break ending each block.
    BreakKinds m_kinds;
    // The whole text as a command last needed it (saving, searching, a recovery copy): it is
    // brought up to date when asked for again, not at every key.
    // CharacterCount(), unless a change of unknown extent asks for a count afresh.
    mutable qsizetype m_count = 0;
    mutable bool m_countKnown = false;
    mutable QString m_text;
    mutable bool m_hasText = false;
    mutable quint64 m_textRevision = 0;
    QTimer *m_textIdle = nullptr;
    // A stretch of the document as it is now: [start, start + text.size()), breaks as U+2029.
    struct Kept {
        bool valid = false;
        int start = 0;
        QString text;
    };
    Kept m_kept;
};
