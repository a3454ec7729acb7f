#pragma once

#include "document/BreakKinds.h"

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QPainter;
class QTextBlock;

// A multi-line text box with the text-area model every command uses:
//  - Text() is the whole text; a line break is whatever the text was given with (CR LF, LF
//    or CR), and Enter types CR LF, so a loaded file reads back exactly as it was set;
//  - SelStart/SelLength/SelText count UTF-16 code units of Text(), a CR LF being two;
//  - every change, typed or made by the program, emits Change() once.
// QPlainTextEdit keeps a line break as one position; the kind of each break is kept in the
// block's user state and in a table of its own, through which positions are mapped both ways.
// The whole text is put together only when asked for, so an edit costs the same however long
// the text is.
// Undo and redo are the text area's own, kept as changes of Text(), so that they give back each
// break's kind and the selection exactly; the document's own undo would bring a break back as a
// fresh block and forget its kind. Text leaving for the clipboard or a drag carries LF breaks,
// text coming in from them CR LF (see desktop/Desktop.h).
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    QString Text() const;
    void setText(const QString &text);
    // The same as setText(all the pieces joined), for a text that arrives in pieces: next()
    // gives each in turn and nothing after the last. A long file is shown this way while its
    // later pieces are still being decoded.
    void setTextInPieces(const std::function<std::optional<QString>()> &next);
    int TextLength() const;

    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    // Moves the caret; the selection becomes empty.
    void setSelStart(int position);
    // Selects from SelStart on, up to the end of the text.
    void setSelLength(int length);
    // Replaces the selection (or inserts at the caret) and leaves the caret after the new text.
    void setSelText(const QString &text);

    // Replaces [start, end) of Text() with text and leaves the caret after it; the selection
    // that an undo gives back is the one from before, not [start, end).
    void ReplaceRange(int start, int end, const QString &text);

    // The same change as ReplaceRange(start, end, text), where only the given pieces of
    // [start, end) differ: each replaced by its own text, in order and not overlapping. The box
    // touches only those pieces, yet it is one change, undone in one step.
    struct Piece {
        int start = 0;
        int end = 0;
        QString text;
    };
    void ReplacePieces(int start, int end, const QString &text, const std::vector<Piece> &pieces);

    // Grows on every change; lets callers cache work done on Text().
    quint64 Revision() const { return m_revision; }

    // The last change made through setSelText: Text() went from revision `from` to `to` by
    // replacing `removed` characters at `start` with `inserted`. Lets a cache of work done on
    // Text() follow such a change instead of starting over.
    struct Edit {
        quint64 from = 0;
        quint64 to = 0;
        int start = 0;
        int removed = 0;
        QString inserted;
    };
    const Edit &LastEdit() const { return m_lastEdit; }
    // Brings a copy of Text() taken at revision `from` up to date by replaying on it the edits
    // made since, each inserted text first passed through convert (which must keep its length)
    // when given: the copy is moved once per edit at most, never put together anew. False when
    // the edits since are no longer all kept (after many edits, or a new text); the copy is then
    // of no use and is to be taken afresh.
    bool FollowEdits(QString &copy, quint64 from, const std::function<QString(QStringView)> &convert = {}) const;

    // Long lines wrap at the right edge of the box; only the view changes, never Text().
    void SetWordWrap(bool on);
    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    // Where the caret is drawn, in the viewport. Where a long line wraps, one position is both
    // the end of a line shown and the start of the next; after End the caret belongs to the
    // first, otherwise to the second.
    QRect CaretRect() const;

    // Marks over what cannot be seen (full-width spaces, tabs, line ends); only the view changes.
    void SetShowMarks(bool on);
    bool ShowMarks() const { return m_showMarks; }

    // Keys that belong to the window's menu entries; the text box gives them up.
    void setReservedShortcuts(const QList<QKeySequence> &keys) { m_reserved = keys; }

    // The text area's undo and redo: the keyboard (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z) and the
    // context menu come here. A run of typed characters is one step.
    void Undo();
    void Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }

    // Lines as the box shows them: each ends at a CR LF, LF or CR. Numbers count from 1.
    int LineCount() const;
    int LineOfPosition(int position) const;
    // Where the line begins in Text().
    int LineStart(int line) const;
    // Line and column of the caret (the moving end of the selection), both from 1; the column
    // counts characters, a surrogate pair being one.
    struct LineColumn {
        int line = 1;
        int column = 1;
    };
    LineColumn CaretLineColumn() const;

    int ToModelPosition(int documentPosition) const;
    int ToDocumentPosition(int modelPosition, bool roundUp = false) const;

signals:
    void Change();
    void DoubleClicked();
    // Whether there is something to undo or redo may have changed.
    void UndoRedoChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // One change of Text(): `removed` at `start` replaced by `inserted`. Steps with the same
    // group are undone together.
    struct UndoStep {
        int start = 0;
        QString removed;
        QString inserted;
        int anchorBefore = 0;
        int positionBefore = 0;
        bool typed = false;
        quint64 group = 0;
    };

    void onContentsChange(int position, int removed, int added);
    void applyKnownChange(quint64 before, const QTextBlock &first);
    void onSelectionMoved();
    // Home and End on the line shown, when lines wrap; false when the key is not one of them.
    bool moveOnWrappedLine(QKeyEvent *event);
    // The caret sits where a line wraps: the toolkit would draw it at the wrong end, so the
    // box draws it itself.
    bool caretAtWrap() const;
    void updateCaretDrawing();
    void paintMarks(QPainter &painter, const QRect &exposed);
    void record(UndoStep step);
    // Replaces [start, end) of Text() with text, every break of text kept as its kind.
    void replaceRange(int start, int end, const QString &text);
    void select(int anchor, int position);
    // The kinds table read again from the blocks.
    void rebuildKinds();
    int blockModelStart(const QTextBlock &block) const;
    // [docStart, docEnd) of the document in the text-area model, breaks as their kinds.
    QString modelText(int docStart, int docEnd) const;
    QString buildText() const;
    // Keeps a copy of the document around the selection (or of [docStart, docEnd)): what a
    // change made by the toolkit removes is taken from it, for undo.
    void keepAroundSelection();
    void keepRange(int docStart, int docEnd);
    QString documentText(int docStart, int docEnd) const;

    QList<QKeySequence> m_reserved;
    bool m_caretAtLineEnd = false; // at a wrap, belonging to the line before
    bool m_movingToLineEnd = false;
    bool m_drawingCaret = false;
    bool m_showMarks = false;
    quint64 m_revision = 0;
    bool m_settingText = false;
    bool m_replaying = false;
    // Kinds of the breaks being inserted by setSelText or an undo step; otherwise a break that
    // appears is typed or pasted, so CR LF.
    std::optional<std::vector<int>> m_pendingKinds;
    // The change ReplacePieces is making, known in full: [start, end) of the text becomes text.
    struct KnownChange {
        int start = 0;
        int end = 0;
        const QString *text = nullptr;
        QString old; // [start, end) as it was
        // Lengths of old and text in the document, where a CR LF is one position.
        int removedInDocument = 0;
        int addedInDocument = 0;
    };
    std::optional<KnownChange> m_knownChange;
    int m_selAnchor = 0;
    int m_selPosition = 0;
    quint64 m_nextGroup = 1;
    quint64 m_openGroup = 0;
    std::vector<UndoStep> m_undo;
    std::vector<UndoStep> m_redo;
    Edit m_lastEdit;
    // The kind of the break ending each block.
    BreakKinds m_kinds;
    // The edits of the last while, in order, each from the revision the one before it ended
    // at: copies of the text taken at one of those revisions follow them (FollowEdits).
    void journal(const Edit &edit);
    // A change that is not known as an edit: no copy can follow it.
    void forgetEdits();
    std::deque<Edit> m_journal;
    qsizetype m_journalSize = 0; // characters inserted by the edits kept
    // The whole text as a command last needed it (saving, searching, a recovery copy): it is
    // brought up to date when asked for again, not at every key.
    void dropText() const;
    mutable QString m_text;
    mutable bool m_hasText = false;
    mutable quint64 m_textRevision = 0;
    // A stretch of the document as it is now: [start, start + text.size()), breaks as U+2029.
    struct Kept {
        bool valid = false;
        int start = 0;
        QString text;
    };
    Kept m_kept;
};
