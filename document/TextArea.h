#pragma once

#include "document/TextModel.h"

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QPainter;
class QTextBlock;

// A multi-line text box with the text-area model every command uses:
//  - Text() is the whole text; a line break is whatever the text was given with (CR LF, LF
//    or CR), and Enter types the document's kind, so a loaded file reads back exactly as it
//    was set; U+2029, U+FDD0 and U+FDD1 start a new line on screen and are kept as themselves too;
//  - SelStart/SelLength/SelText count UTF-16 code units of Text(), a CR LF being two;
//  - every change, typed or made by the program, emits Change() once.
// The text, its positions, break kinds, undo and edits are the TextModel's (document/TextModel.h);
// the box keeps the widget's side: keys, input method, mouse, painting, wrap, clipboard and drops.
// Undo and redo are the model's, kept as changes of Text(), so that they give back each break's
// kind and the selection exactly; the document's own undo would bring a break back as a fresh
// block and forget its kind. Text leaving for the clipboard or a drag carries LF breaks, text
// coming in from them the document's kind (TypedBreak).
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    // A box with a text of its own.
    explicit TextArea(QWidget *parent = nullptr);
    // A box showing a document's text: model over the toolkit's document text, which needs a
    // plain-text layout; both outlive the box.
    TextArea(TextModel &model, QTextDocument *text, QWidget *parent = nullptr);

    // The text as every command sees it.
    const TextModel &Model() const { return m_model; }

    QString Text() const { return m_model.Text(); }
    void setText(const QString &text);
    // The same as setText(all the pieces joined), for a text that arrives in pieces: next()
    // gives each in turn and nothing after the last. A long file is shown this way while its
    // later pieces are still being decoded.
    void setTextInPieces(const std::function<std::optional<QString>()> &next);
    int TextLength() const { return m_model.TextLength(); }

    // Characters of the text, line breaks not counted and a surrogate pair once; costs nothing.
    qsizetype CharacterCount() const { return m_model.CharacterCount(); }
    // The same for the stretch of the document between two of its own positions.
    qsizetype CharacterCountBetween(int documentStart, int documentEnd) const;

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

    // As TextModel::ApplyChange, leaving the caret after the stretch the change spans.
    void ApplyChange(std::shared_ptr<const TextChange> change);

    // Grows on every change; lets callers cache work done on Text().
    quint64 Revision() const { return m_model.Revision(); }
    // The last change, and copies of Text() following the changes since (see TextModel).
    using Edit = TextModel::Edit;
    const Edit &LastEdit() const { return m_model.LastEdit(); }
    bool FollowEdits(QString &copy, quint64 from, const std::function<QString(QStringView)> &convert = {}) const
    {
        return m_model.FollowEdits(copy, from, convert);
    }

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
    // Every match of a search painted over the lines shown (the view only): finder calls back
    // with each match's start and length in one line's text. An empty finder paints none.
    using MatchFinder = std::function<void(QStringView line, const std::function<void(qsizetype, qsizetype)> &match)>;
    void SetMatchHighlight(MatchFinder finder);

    // A margin at the left with the number of each line (a line ends at CR LF, LF or CR) beside
    // its first row; only the lines shown are numbered, so a long text costs nothing more.
    void SetLineNumbers(bool on);
    bool LineNumbers() const { return m_lineNumbers != nullptr; }
    QWidget *LineNumberMargin() const { return m_lineNumbers; }
    // The caret's line (all its rows when it wraps) painted faintly, under the selection.
    void SetCurrentLine(bool on);
    bool CurrentLine() const { return m_currentLine; }
    // Enter copies the leading spaces and tabs of the line; a full-width space is left alone.
    void SetAutoIndent(bool on) { m_autoIndent = on; }
    // A tab as wide as this many half-width characters of the font, at any zoom; 0: the box's own.
    void SetTabWidth(int columns);
    int TabWidth() const { return m_tabColumns; }
    bool AutoIndent() const { return m_autoIndent; }

    // Keys that belong to the window's menu entries; the text box gives them up.
    void setReservedShortcuts(const QList<QKeySequence> &keys) { m_reserved = keys; }

    // The text area's undo and redo: the keyboard (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z) and the
    // context menu come here. A run of typed characters is one step.
    void Undo();
    void Redo();
    bool CanUndo() const { return m_model.CanUndo(); }
    bool CanRedo() const { return m_model.CanRedo(); }

    // Lines as the box shows them: each ends at a CR LF, LF or CR. Numbers count from 1.
    int LineCount() const { return m_model.LineCount(); }
    int LineOfPosition(int position) const { return m_model.LineOfPosition(position); }
    // Where the line begins in Text().
    int LineStart(int line) const { return m_model.LineStart(line); }
    // Line and column of the caret (the moving end of the selection), both from 1; the column
    // counts characters, a surrogate pair being one.
    struct LineColumn {
        int line = 1;
        int column = 1;
    };
    LineColumn CaretLineColumn() const;

    // The document's kind of line break, which Enter, paste and drops type (see TextModel).
    using LineBreak = ::LineBreak;
    static QString BreakText(LineBreak kind) { return LineBreaks::Text(kind); }
    LineBreak TypedBreak() const { return m_model.TypedBreak(); }
    void SetTypedBreak(LineBreak kind) { m_model.SetTypedBreak(kind); }
    std::optional<LineBreak> Breaks() const { return m_model.Breaks(); }
    QString WithTypedBreaks(const QString &text) const { return m_model.WithTypedBreaks(text); }
    // Makes kind the typed kind and every break of the text that kind, in one change undone by
    // one Undo; the caret stays on its line.
    void ConvertBreaks(LineBreak kind);

    int ToModelPosition(int documentPosition) const { return m_model.ToModelPosition(documentPosition); }
    int ToDocumentPosition(int modelPosition, bool roundUp = false) const
    {
        return m_model.ToDocumentPosition(modelPosition, roundUp);
    }

signals:
    void Change();
    void DoubleClicked();
    // Whether there is something to undo or redo may have changed.
    void UndoRedoChanged();
    // A new text was set or the typed kind of break chosen (a change of the text emits Change).
    void BreaksChanged();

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
    void setUp();
    void onSelectionMoved();
    // Home and End on the line shown, when lines wrap; false when the key is not one of them.
    bool moveOnWrappedLine(QKeyEvent *event);
    // The caret sits where a line wraps: the toolkit would draw it at the wrong end, so the
    // box draws it itself.
    bool caretAtWrap() const;
    void updateCaretDrawing();
    void paintMarks(QPainter &painter, const QRect &exposed);
    // The comforts (TextAreaComforts.cpp).
    void paintCurrentLine(QPainter &painter);
    friend class LineNumberArea;
    void paintLineNumbers(QPainter &painter, const QRect &exposed);
    int lineNumberWidth() const;
    quint64 lineNumbersLook() const;
    quint64 m_lineNumbersLook = 0;
    void fitLineNumbers();
    // What Enter with auto indent adds after the break: the line's leading spaces and tabs.
    QString indentForEnter(const QKeyEvent *event, const QTextCursor &caret) const;
    void paintMatches(QPainter &painter, const QRect &exposed);
    void select(int anchor, int position);
    // Before a change the toolkit makes: what it may remove, around the selection, is kept so
    // that the change can be undone.
    void keepAroundSelection();

    std::unique_ptr<TextModel> m_ownModel;
    TextModel &m_model;
    QList<QKeySequence> m_reserved;
    bool m_caretAtLineEnd = false; // at a wrap, belonging to the line before
    bool m_movingToLineEnd = false;
    bool m_drawingCaret = false;
    bool m_showMarks = false;
    QWidget *m_lineNumbers = nullptr;
    bool m_currentLine = false;
    int m_litLine = -1;
    QMetaObject::Connection m_currentLineWatch;
    bool m_autoIndent = false;
    int m_tabColumns = 0;
    qreal m_ownTabDistance = -1;
    void applyTabWidth();
    MatchFinder m_matchFinder;
    bool m_settingText = false;
};
