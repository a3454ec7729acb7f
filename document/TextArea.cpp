#include "document/TextArea.h"

#include "text/LineBreak.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// As QKeyEvent::matches, with the platform's bindings looked up once: the toolkit builds the
// list anew at every call, and this runs several times at every key.
bool matchesKey(const QKeyEvent *e, QKeySequence::StandardKey standard)
{
    // Only bindings of one key can equal one key pressed; they are kept as plain numbers.
    static std::map<QKeySequence::StandardKey, std::vector<int>> known;
    auto it = known.find(standard);
    if (it == known.end()) {
        std::vector<int> keys;
        for (const QKeySequence &binding : QKeySequence::keyBindings(standard)) {
            if (binding.count() == 1)
                keys.push_back(binding[0].toCombined());
        }
        it = known.emplace(standard, std::move(keys)).first;
    }
    // The keypad and group switch modifiers make no difference, as there.
    const int pressed = (e->modifiers().toInt() | e->key()) & ~int(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return std::find(it->second.begin(), it->second.end(), pressed) != it->second.end();
}

// Whether the key only types its text at the caret, removing nothing: a character or a tab with
// no selection and no command modifier (the box is never in overwrite mode).
bool insertsOnly(const QKeyEvent *e, const QTextCursor &caret)
{
    if (caret.hasSelection() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = e->text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t'));
}

// Whether the toolkit may change the text for this key: anything but moving the caret and the
// selection, and the modifier keys on their own.
bool mayChangeText(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock:
        return false;
    default:
        break;
    }
    if (matchesKey(e, QKeySequence::Copy) || matchesKey(e, QKeySequence::SelectAll))
        return false;
    return true;
}

} // namespace

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_ownModel(std::make_unique<TextModel>(document()))
    , m_model(*m_ownModel)
{
    setUp();
}

TextArea::TextArea(TextModel &model, QTextDocument *text, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_model(model)
{
    setDocument(text);
    setUp();
}

void TextArea::setUp()
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box fills its own background, so that a scroll bar repainted after a key is painted
    // over it, not over the document window behind it: that would draw the window's title bar
    // and frame anew at every key.
    setAutoFillBackground(true);
    // Undo is kept as changes of the text-area model instead (see Undo).
    setUndoRedoEnabled(false);
    connect(&m_model, &TextModel::UndoRedoChanged, this, &TextArea::UndoRedoChanged);
    connect(&m_model, &TextModel::BreaksChanged, this, &TextArea::BreaksChanged);
    // The box says its text changed after every edit block, even one that changed nothing or
    // only how a line is shown; Change follows changes of Text() alone. Heard from the document
    // after the model, so that a change is told once the model has made its lines match Text().
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_model.TakeChange())
            emit Change();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextArea::onSelectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextArea::onSelectionMoved);
}

void TextArea::onSelectionMoved()
{
    // While a new text is set the positions cannot be mapped yet; setText maps them afterwards.
    if (m_settingText)
        return;
    const QTextCursor c = textCursor();
    const int position = ToModelPosition(c.position());
    m_model.SetSelection(c.anchor() == c.position() ? position : ToModelPosition(c.anchor()), position);
    if (!m_movingToLineEnd)
        m_caretAtLineEnd = false;
    updateCaretDrawing();
}

void TextArea::ReplaceRange(int start, int end, const QString &text)
{
    m_model.ReplaceRange(start, end, text);
    const int caret = start + static_cast<int>(text.size());
    select(caret, caret);
}

void TextArea::ApplyChange(std::shared_ptr<const TextChange> change)
{
    if (!change || change->ChangesNothing())
        return;
    const int caret = static_cast<int>(change->NewEnd());
    // The caret is left where it is while the pieces are made. Moved away first, the line it
    // comes back to is laid out afresh; when that was the widest line the box has laid out and
    // has grown shorter, the box measures every line of the text again, a layout kept for each:
    // hundreds of megabytes and most of a second for a long text.
    m_model.ApplyChange(std::move(change));
    select(caret, caret);
}

void TextArea::select(int anchor, int position)
{
    QTextCursor c = textCursor();
    c.setPosition(ToDocumentPosition(anchor, anchor > position));
    c.setPosition(ToDocumentPosition(position, position > anchor), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextArea::Undo()
{
    const std::optional<TextModel::Selection> before = m_model.Undo();
    if (!before)
        return;
    select(before->anchor, before->position);
    ensureCursorVisible();
}

void TextArea::Redo()
{
    const std::optional<TextModel::Selection> after = m_model.Redo();
    if (!after)
        return;
    select(after->anchor, after->position);
    ensureCursorVisible();
}

void TextArea::setText(const QString &text)
{
    bool given = false;
    setTextInPieces([&]() -> std::optional<QString> {
        if (given)
            return std::nullopt;
        given = true;
        return text;
    });
}

void TextArea::setTextInPieces(const std::function<std::optional<QString>()> &next)
{
    m_settingText = true;
    m_model.SetTextInPieces(next);
    // The caret to the start, the view with it, as a text set through the box leaves them.
    setTextCursor(QTextCursor(document()));
    m_settingText = false;
    onSelectionMoved();
}

TextArea::LineColumn TextArea::CaretLineColumn() const
{
    // From the box's own blocks, so that following the caret costs the length of its line at
    // most, never the length of the text.
    const QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const int offset = c.positionInBlock();
    int pairs = 0;
    if (offset > 1) {
        const QString line = block.text();
        const QChar *s = line.constData();
        for (int i = 1; i < offset && i < line.size(); ++i)
            pairs += s[i].isLowSurrogate() && s[i - 1].isHighSurrogate() ? 1 : 0;
    }
    return LineColumn{block.blockNumber() + 1, offset - pairs + 1};
}

qsizetype TextArea::CharacterCountBetween(int documentStart, int documentEnd) const
{
    // The document's own text will do: its breaks are not counted whatever their kind.
    QTextCursor range(document());
    range.setPosition(documentStart);
    range.setPosition(documentEnd, QTextCursor::KeepAnchor);
    return TextModel::CountCharacters(range.selectedText());
}

int TextArea::SelStart() const
{
    return ToModelPosition(textCursor().selectionStart());
}

int TextArea::SelLength() const
{
    const QTextCursor c = textCursor();
    return ToModelPosition(c.selectionEnd()) - ToModelPosition(c.selectionStart());
}

QString TextArea::SelText() const
{
    const QTextCursor c = textCursor();
    return m_model.Range(c.selectionStart(), c.selectionEnd());
}

void TextArea::ConvertBreaks(LineBreak kind)
{
    SetTypedBreak(kind);
    if (Breaks() == kind)
        return;
    // The caret stays on its line and column; the whole text is one change, undone in one step.
    const int line = LineOfPosition(SelStart());
    const int column = SelStart() - LineStart(line);
    const QString converted = WithTypedBreaks(Text());
    ReplaceRange(0, TextLength(), converted);
    const int start = LineStart(line);
    const int lineEnd = line < LineCount() ? LineStart(line + 1) - static_cast<int>(BreakText(kind).size()) : TextLength();
    setSelStart(std::min(start + column, lineEnd));
    ensureCursorVisible();
}

void TextArea::setSelStart(int position)
{
    QTextCursor c = textCursor();
    c.setPosition(ToDocumentPosition(position));
    setTextCursor(c);
}

void TextArea::setSelLength(int length)
{
    const int start = SelStart();
    const int end = std::clamp(start + std::max(0, length), start, TextLength());
    QTextCursor c = textCursor();
    c.setPosition(ToDocumentPosition(start));
    c.setPosition(ToDocumentPosition(end, true), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextArea::setSelText(const QString &text)
{
    const int start = SelStart();
    const int end = start + SelLength();
    QTextCursor c = textCursor();
    c.setPosition(ToDocumentPosition(start));
    c.setPosition(ToDocumentPosition(end, true), QTextCursor::KeepAnchor);
    m_model.Replace(c, text);
    setTextCursor(c);
}

void TextArea::keepAroundSelection()
{
    const QTextCursor c = textCursor();
    m_model.KeepAround(c.selectionStart(), c.selectionEnd());
}

void TextArea::SetWordWrap(bool on)
{
    if (on == WordWrap())
        return;
    // Japanese has no spaces between words: a line breaks between any two characters the
    // line-breaking rules allow.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_caretAtLineEnd = false;
    updateCaretDrawing();
}

bool TextArea::caretAtWrap() const
{
    if (!WordWrap())
        return false;
    const QTextCursor c = textCursor();
    const QTextLayout *layout = c.block().layout();
    if (!layout || layout->lineCount() < 2)
        return false;
    const QTextLine line = layout->lineForTextPosition(c.positionInBlock());
    return line.isValid() && line.lineNumber() > 0 && line.textStart() == c.positionInBlock();
}

QRect TextArea::CaretRect() const
{
    const QTextCursor c = textCursor();
    if (!m_caretAtLineEnd || !caretAtWrap())
        return cursorRect(c);
    // The end of the line before, one character in from it and moved to its right edge.
    QTextCursor before = c;
    before.movePosition(QTextCursor::PreviousCharacter);
    const QTextLine line = c.block().layout()->lineForTextPosition(before.positionInBlock());
    QRect r = cursorRect(before);
    r.moveLeft(qRound(line.cursorToX(c.positionInBlock())) + r.left() - qRound(line.cursorToX(before.positionInBlock())));
    return r;
}

void TextArea::updateCaretDrawing()
{
    const bool own = caretAtWrap();
    if (own == m_drawingCaret && !own)
        return;
    m_drawingCaret = own;
    // The toolkit draws no caret of its own meanwhile.
    const int width = own ? 0 : 1;
    if (cursorWidth() != width)
        setCursorWidth(width);
    viewport()->update();
}

void TextArea::paintEvent(QPaintEvent *e)
{
    if (m_currentLine) {
        QPainter under(viewport());
        paintCurrentLine(under);
    }
    QPlainTextEdit::paintEvent(e);
    if (m_matchFinder) {
        QPainter matches(viewport());
        paintMatches(matches, e->rect());
    }
    if (m_showMarks) {
        QPainter marks(viewport());
        paintMarks(marks, e->rect());
    }
    if (!m_drawingCaret || !hasFocus() || isReadOnly())
        return;
    QPainter painter(viewport());
    const QRect r = CaretRect();
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), palette().color(QPalette::Text));
}

void TextArea::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    fitLineNumbers();
    // The lines shown wrap elsewhere now.
    m_caretAtLineEnd = false;
    updateCaretDrawing();
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An input method's window goes beside the caret as drawn.
    if (query == Qt::ImCursorRectangle && m_drawingCaret)
        return CaretRect();
    return QPlainTextEdit::inputMethodQuery(query);
}

bool TextArea::moveOnWrappedLine(QKeyEvent *e)
{
    if (!WordWrap())
        return false;
    const bool toEnd = matchesKey(e, QKeySequence::MoveToEndOfLine) || matchesKey(e, QKeySequence::SelectEndOfLine);
    const bool toStart = matchesKey(e, QKeySequence::MoveToStartOfLine) || matchesKey(e, QKeySequence::SelectStartOfLine);
    if (!toEnd && !toStart)
        return false;
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return false;
    const int at = c.positionInBlock();
    // The line the caret is shown on.
    QTextLine line = layout->lineForTextPosition(at);
    if (m_caretAtLineEnd && caretAtWrap())
        line = layout->lineAt(line.lineNumber() - 1);
    if (!line.isValid())
        return false;
    int target = line.textStart();
    bool atLineEnd = false;
    if (toEnd) {
        target = line.textStart() + line.textLength();
        if (line.lineNumber() < layout->lineCount() - 1) {
            // A line that wraps after a space ends before the space; any other ends at the wrap.
            if (target > line.textStart() && block.text().at(target - 1).isSpace())
                --target;
            else
                atLineEnd = true;
        }
    }
    const bool select = matchesKey(e, QKeySequence::SelectEndOfLine) || matchesKey(e, QKeySequence::SelectStartOfLine);
    c.setPosition(block.position() + target, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_caretAtLineEnd = atLineEnd;
    m_movingToLineEnd = true;
    setTextCursor(c);
    m_movingToLineEnd = false;
    updateCaretDrawing();
    e->accept();
    return true;
}

bool TextArea::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        const QKeySequence pressed(key->keyCombination());
        if (m_reserved.contains(pressed)) {
            // Leave the key to the menu entry that owns it.
            e->ignore();
            return true;
        }
    }
    const bool done = QPlainTextEdit::event(e);
    // Zoomed: a tab stays as many half-width characters wide.
    if (e->type() == QEvent::FontChange && m_tabColumns)
        applyTabWidth();
    return done;
}

void TextArea::keyPressEvent(QKeyEvent *e)
{
    // Alt or Meta with a character key that no menu took is a command key, not typing. Ctrl+Alt
    // stays: some keyboard layouts give characters with it in place of AltGr (which itself
    // arrives without these modifiers).
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & (Qt::AltModifier | Qt::MetaModifier)) && !(mods & Qt::ControlModifier) && !e->text().isEmpty()
        && e->text().at(0).isPrint()) {
        e->ignore();
        return;
    }
    if (moveOnWrappedLine(e))
        return;
    const QKeyCombination key = e->keyCombination();
    if (matchesKey(e, QKeySequence::Undo)) {
        Undo();
        e->accept();
        return;
    }
    if (matchesKey(e, QKeySequence::Redo) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)
        || key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        Redo();
        e->accept();
        return;
    }
    const QTextCursor caret = textCursor();
    if (insertsOnly(e, caret)) {
        m_model.KeepNothing(); // nothing goes, so nothing need be kept
    } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier) && !caret.hasSelection()) {
        // The box takes the one character before the caret: a surrogate pair at most, or the break.
        m_model.Keep(caret.position() - 2, caret.position());
    } else if (mayChangeText(e)) {
        keepAroundSelection();
    }
    // The break and the indent after it are one undo step.
    const QString indent = indentForEnter(e, caret);
    if (!indent.isEmpty())
        m_model.BeginGroup();
    // Shift+Enter would insert a Unicode line separator; every Enter starts a new line here.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
        QPlainTextEdit::keyPressEvent(&plain);
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
    if (!indent.isEmpty()) {
        m_model.KeepNothing();
        QTextCursor after = textCursor();
        after.insertText(indent);
        setTextCursor(after);
        m_model.EndGroup();
    }
}

void TextArea::inputMethodEvent(QInputMethodEvent *e)
{
    // Preedit text is shown, never held: only a commit, a replacement or the selection that new
    // preedit text takes the place of can change Text(). An input method also sends events that
    // carry none of these (on focus in, after a menu, a cursor attribute alone), and the box
    // still reports each as a change of the whole line: that is no change of the text.
    if (e->commitString().isEmpty() && e->replacementLength() <= 0 && !textCursor().hasSelection()) {
        m_model.SetShowingOnly(true);
        QPlainTextEdit::inputMethodEvent(e);
        m_model.SetShowingOnly(false);
        return;
    }
    keepAroundSelection();
    // The new breaks are those of the committed text: typed, so the document's kind, but for U+FDD0 and
    // U+FDD1, which stay themselves. (The toolkit reports the change as reaching further, over
    // breaks it left as they were.)
    const QString &commit = e->commitString();
    const bool marks = std::any_of(commit.begin(), commit.end(),
                                   [](QChar c) { return c == LineBreaks::kFrameStart || c == LineBreaks::kFrameEnd; });
    if (marks) {
        std::vector<LineBreak> kinds = LineBreaks::Of(commit);
        for (LineBreak &kind : kinds) {
            if (kind != LineBreak::FrameStart && kind != LineBreak::FrameEnd)
                kind = m_model.TypedBreak();
        }
        m_model.SetTypedKinds(std::move(kinds));
    }
    QPlainTextEdit::inputMethodEvent(e);
    if (marks)
        m_model.SetTypedKinds(std::nullopt);
}

void TextArea::mousePressEvent(QMouseEvent *e)
{
    // A press in the selection may start a drag, which removes the selection if it is moved
    // out to another program.
    const QTextCursor c = textCursor();
    if (c.hasSelection()) {
        const int at = cursorForPosition(e->position().toPoint()).position();
        if (at >= c.selectionStart() && at <= c.selectionEnd())
            keepAroundSelection();
    }
    QPlainTextEdit::mousePressEvent(e);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *e)
{
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit DoubleClicked();
}

void TextArea::contextMenuEvent(QContextMenuEvent *e)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
    // The menu's Undo and Redo are the text area's own.
    for (QAction *action : menu->actions()) {
        const bool undo = action->objectName() == QLatin1String("edit-undo");
        if (!undo && action->objectName() != QLatin1String("edit-redo"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        action->setEnabled(undo ? CanUndo() : CanRedo());
        connect(action, &QAction::triggered, this, undo ? &TextArea::Undo : &TextArea::Redo);
    }
    // Cut and Delete remove the selection.
    keepAroundSelection();
    menu->exec(e->globalPos());
}

QMimeData *TextArea::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(LineBreaks::ToClipboard(SelText()));
    return data;
}

bool TextArea::canInsertFromMimeData(const QMimeData *source) const
{
    // Files dragged from a file manager are documents for the frame to open, not text to insert.
    const QList<QUrl> urls = source->hasUrls() ? source->urls() : QList<QUrl>();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        return false;
    return source->hasText();
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    setSelText(WithTypedBreaks(source->text()));
    ensureCursorVisible();
}

void TextArea::dropEvent(QDropEvent *e)
{
    // Text dragged within the box: the toolkit would remove and insert in one change, which
    // cannot tell the breaks it left alone from new ones. Moved here as two changes, undone as one.
    if (e->source() != this && e->source() != viewport()) {
        QPlainTextEdit::dropEvent(e);
        return;
    }
    if (!e->mimeData()->hasText())
        return;
    const QPoint at = e->position().toPoint();
    const int drop = ToModelPosition(cursorForPosition(at).position());
    const int start = SelStart();
    const int end = start + SelLength();
    const bool move = e->dropAction() == Qt::MoveAction;
    e->acceptProposedAction();
    QDragLeaveEvent leave; // takes down the drop caret
    QPlainTextEdit::dragLeaveEvent(&leave);
    if (drop > start && drop < end)
        return;
    // The text never left the box, so it keeps its own breaks rather than the drag's LF ones.
    const QString text = SelText();
    m_model.BeginGroup();
    int target = drop;
    if (move) {
        setSelText(QString());
        if (drop >= end)
            target -= end - start;
    }
    // Inserted beside the selection, not through it, so that undoing a copy brings back the
    // selection the drag started from.
    m_model.ReplaceRange(target, target, text);
    const int caret = target + static_cast<int>(text.size());
    select(caret, caret);
    m_model.EndGroup();
    setFocus();
}