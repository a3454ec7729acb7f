#include "document/TextArea.h"

#include "desktop/Desktop.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {

// Kind of line break ending a block, kept in QTextBlock::userState(). A fresh block (-1) was
// made by typing or pasting and ends in CR LF.
enum BreakKind { NoBreak = 0, LineFeed = 1, CarriageReturnLineFeed = 2, CarriageReturn = 3, ParagraphSep = 4 };

int kindOf(const QTextBlock &block)
{
    if (!block.next().isValid())
        return NoBreak;
    const int state = block.userState();
    return state > 0 && state <= ParagraphSep ? state : CarriageReturnLineFeed;
}

void appendBreak(QString &out, int kind)
{
    switch (kind) {
    case LineFeed: out += QLatin1Char('\n'); break;
    case CarriageReturnLineFeed: out += QLatin1String("\r\n"); break;
    case CarriageReturn: out += QLatin1Char('\r'); break;
    case ParagraphSep: out += QChar(QChar::ParagraphSeparator); break;
    default: break;
    }
}

// The breaks of a text in order, as QTextCursor splits it into blocks.
std::vector<int> breaksOf(const QString &text)
{
    std::vector<int> kinds;
    const int n = static_cast<int>(text.size());
    const QChar *s = text.constData();
    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\r') {
            if (i + 1 < n && s[i + 1] == QLatin1Char('\n')) {
                kinds.push_back(CarriageReturnLineFeed);
                ++i;
            } else {
                kinds.push_back(CarriageReturn);
            }
        } else if (c == u'\n') {
            kinds.push_back(LineFeed);
        } else if (c == QChar::ParagraphSeparator) {
            kinds.push_back(ParagraphSep);
        }
    }
    return kinds;
}

int kindAt(const QString &text, int breakEnd)
{
    // The kind of the break that ends just before breakEnd.
    if (breakEnd <= 0)
        return NoBreak;
    const QChar last = text[breakEnd - 1];
    if (last == QLatin1Char('\n'))
        return breakEnd >= 2 && text[breakEnd - 2] == QLatin1Char('\r') ? CarriageReturnLineFeed : LineFeed;
    if (last == QLatin1Char('\r'))
        return CarriageReturn;
    return last == QChar(QChar::ParagraphSeparator) ? ParagraphSep : NoBreak;
}

// Length of a text in the document, where a CR LF is one break.
int documentLength(QStringView text)
{
    const qsizetype n = text.size();
    const QChar *s = text.data();
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < n; ++i)
        pairs += s[i] == QLatin1Char('\n') && s[i - 1] == QLatin1Char('\r') ? 1 : 0;
    return static_cast<int>(n - pairs);
}

} // namespace

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Undo is kept as changes of the text-area model instead (see Undo).
    setUndoRedoEnabled(false);
    rebuildCache();
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::onContentsChange);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::Change);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextArea::onSelectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextArea::onSelectionMoved);
}

void TextArea::onSelectionMoved()
{
    if (!m_movingToLineEnd)
        m_caretAtLineEnd = false;
    updateCaretDrawing();
    // While a new text is set the positions cannot be mapped yet; setText maps them afterwards.
    if (m_settingText)
        return;
    const QTextCursor c = textCursor();
    m_selAnchor = ToModelPosition(c.anchor());
    m_selPosition = ToModelPosition(c.position());
}

void TextArea::onContentsChange(int position, int removed, int added)
{
    const quint64 before = m_revision++;
    if (m_settingText)
        return;
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(position);
    if (!m_cacheValid || !first.isValid() || first.blockNumber() >= static_cast<int>(m_blockStart.size())) {
        rebuildCache();
        return;
    }
    // Everything before position is unchanged, so its block starts where it did.
    const int size = static_cast<int>(m_text.size());
    const int modelStart = m_blockStart[static_cast<size_t>(first.blockNumber())] + (position - first.position());
    if (m_knownChange && m_knownChange->start == modelStart
        && added - removed == documentLength(*m_knownChange->text)
                - documentLength(QStringView(m_text).mid(m_knownChange->start, m_knownChange->end - m_knownChange->start))) {
        applyKnownChange(before, first);
        return;
    }
    // The replaced stretch of the old text, and the same in document form (a break as U+2029).
    int modelEnd = modelStart;
    QString oldDoc;
    oldDoc.reserve(removed);
    std::vector<int> oldKinds; // kind of each break in oldDoc, by index into oldDoc
    oldKinds.reserve(static_cast<size_t>(removed));
    for (int k = 0; k < removed && modelEnd < size; ++k) {
        const QChar c = m_text[modelEnd];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(QChar::ParagraphSeparator)) {
            const bool crlf = c == QLatin1Char('\r') && modelEnd + 1 < size && m_text[modelEnd + 1] == QLatin1Char('\n');
            modelEnd += crlf ? 2 : 1;
            oldKinds.push_back(kindAt(m_text, modelEnd));
            oldDoc += QChar(QChar::ParagraphSeparator);
        } else {
            oldKinds.push_back(NoBreak);
            oldDoc += c;
            ++modelEnd;
        }
    }
    // The block the change ends in keeps the break that ended the old block it ran into.
    const auto next = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), modelEnd);
    const int endKind = next == m_blockStart.end() ? NoBreak : kindAt(m_text, *next);

    QTextCursor range(doc);
    range.setPosition(position);
    range.setPosition(std::min(position + added, doc->characterCount() - 1), QTextCursor::KeepAnchor);
    const QString newDoc = range.selectedText();

    // Kinds of the breaks in the new stretch. Given ones come from setSelText or an undo step.
    // Otherwise the toolkit made the change (typing, a drop): breaks it left as they were keep
    // their kind, new ones are typed and so CR LF.
    const int n = static_cast<int>(newDoc.size());
    const int o = static_cast<int>(oldDoc.size());
    int prefix = 0;
    int suffix = 0;
    if (!m_pendingKinds) {
        while (prefix < n && prefix < o && newDoc[prefix] == oldDoc[prefix])
            ++prefix;
        while (suffix < n - prefix && suffix < o - prefix && newDoc[n - 1 - suffix] == oldDoc[o - 1 - suffix])
            ++suffix;
    }
    QString inserted;
    inserted.reserve(n + n / 16);
    QTextBlock block = first;
    size_t given = 0;
    for (int j = 0; j < n; ++j) {
        const QChar c = newDoc[j];
        if (c != QChar(QChar::ParagraphSeparator)) {
            inserted += c;
            continue;
        }
        int kind = CarriageReturnLineFeed;
        if (m_pendingKinds)
            kind = given < m_pendingKinds->size() ? (*m_pendingKinds)[given++] : CarriageReturnLineFeed;
        else if (j < prefix)
            kind = oldKinds[static_cast<size_t>(j)];
        else if (j >= n - suffix)
            kind = oldKinds[static_cast<size_t>(o - (n - j))];
        appendBreak(inserted, kind);
        if (block.isValid()) {
            block.setUserState(kind);
            block = block.next();
        }
    }
    if (block.isValid())
        block.setUserState(endKind);

    UndoStep step;
    step.start = modelStart;
    step.removed = m_text.mid(modelStart, modelEnd - modelStart);
    step.inserted = inserted;
    step.anchorBefore = m_selAnchor;
    step.positionBefore = m_selPosition;
    step.typed = !m_pendingKinds;
    patchCache(modelStart, modelEnd, inserted);
    if (!m_cacheValid) {
        // Blocks the text does not account for (frame markers): read it all again; the change
        // cannot be undone.
        rebuildCache();
        m_undo.clear();
        m_redo.clear();
        emit UndoRedoChanged();
        return;
    }
    m_lastEdit = Edit{before, m_revision, modelStart, modelEnd - modelStart, inserted};
    if (!m_replaying && step.removed != step.inserted)
        record(std::move(step));
}

void TextArea::applyKnownChange(quint64 before, QTextBlock block)
{
    // As the general case below, without comparing the old and new stretches character by
    // character: a change spanning most of a long text stays cheap.
    const KnownChange known = *m_knownChange;
    const QString &text = *known.text;
    const auto next = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), known.end);
    const int endKind = next == m_blockStart.end() ? NoBreak : kindAt(m_text, *next);
    for (int kind : breaksOf(text)) {
        if (!block.isValid())
            break;
        block.setUserState(kind);
        block = block.next();
    }
    if (block.isValid())
        block.setUserState(endKind);

    UndoStep step;
    step.start = known.start;
    step.removed = m_text.mid(known.start, known.end - known.start);
    step.inserted = text;
    step.anchorBefore = m_selAnchor;
    step.positionBefore = m_selPosition;
    patchCache(known.start, known.end, text);
    if (!m_cacheValid) {
        rebuildCache();
        m_undo.clear();
        m_redo.clear();
        emit UndoRedoChanged();
        return;
    }
    m_lastEdit = Edit{before, m_revision, known.start, known.end - known.start, text};
    if (!m_replaying && step.removed != step.inserted)
        record(std::move(step));
}

void TextArea::record(UndoStep step)
{
    m_redo.clear();
    step.group = m_openGroup ? m_openGroup : m_nextGroup++;
    // A run of typed characters, the caret not moved in between, is one step.
    if (!m_undo.empty() && !m_openGroup && step.typed && step.removed.isEmpty()) {
        UndoStep &last = m_undo.back();
        const int end = last.start + static_cast<int>(last.inserted.size());
        const auto hasBreak = [](const QString &t) {
            return t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')) || t.contains(QChar(QChar::ParagraphSeparator));
        };
        if (last.typed && last.removed.isEmpty() && step.start == end && step.anchorBefore == end
            && step.positionBefore == end && !hasBreak(step.inserted) && !hasBreak(last.inserted)) {
            last.inserted += step.inserted;
            emit UndoRedoChanged();
            return;
        }
    }
    m_undo.push_back(std::move(step));
    emit UndoRedoChanged();
}

void TextArea::replaceRange(int start, int end, const QString &text)
{
    QTextCursor c(document());
    c.setPosition(ToDocumentPosition(start));
    c.setPosition(ToDocumentPosition(end, true), QTextCursor::KeepAnchor);
    m_pendingKinds = breaksOf(text);
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text);
    m_pendingKinds.reset();
}

void TextArea::ReplaceRange(int start, int end, const QString &text)
{
    replaceRange(start, end, text);
    const int caret = start + static_cast<int>(text.size());
    select(caret, caret);
}

void TextArea::ReplacePieces(int start, int end, const QString &text, const std::vector<Piece> &pieces)
{
    // Where each piece lies in the document, all taken before the first edit moves anything.
    std::vector<std::pair<int, int>> places;
    places.reserve(pieces.size());
    for (const Piece &piece : pieces)
        places.emplace_back(ToDocumentPosition(piece.start), ToDocumentPosition(piece.end, true));
    // One edit block makes one change of the document, spanning [start, end): the kinds of its
    // breaks are those of text, the breaks between the pieces included.
    m_pendingKinds = breaksOf(text);
    m_knownChange = KnownChange{start, end, &text};
    QTextCursor c(document());
    c.beginEditBlock();
    for (size_t i = pieces.size(); i-- > 0;) {
        c.setPosition(places[i].first);
        c.setPosition(places[i].second, QTextCursor::KeepAnchor);
        if (pieces[i].text.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(pieces[i].text);
    }
    c.endEditBlock();
    m_pendingKinds.reset();
    m_knownChange.reset();
    const int caret = start + static_cast<int>(text.size());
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
    if (m_undo.empty())
        return;
    const quint64 group = m_undo.back().group;
    int anchor = 0;
    int position = 0;
    m_replaying = true;
    while (!m_undo.empty() && m_undo.back().group == group) {
        UndoStep step = std::move(m_undo.back());
        m_undo.pop_back();
        replaceRange(step.start, step.start + static_cast<int>(step.inserted.size()), step.removed);
        anchor = step.anchorBefore;
        position = step.positionBefore;
        m_redo.push_back(std::move(step));
    }
    m_replaying = false;
    select(anchor, position);
    ensureCursorVisible();
    emit UndoRedoChanged();
}

void TextArea::Redo()
{
    if (m_redo.empty())
        return;
    const quint64 group = m_redo.back().group;
    int caret = 0;
    m_replaying = true;
    while (!m_redo.empty() && m_redo.back().group == group) {
        UndoStep step = std::move(m_redo.back());
        m_redo.pop_back();
        replaceRange(step.start, step.start + static_cast<int>(step.removed.size()), step.inserted);
        caret = step.start + static_cast<int>(step.inserted.size());
        m_undo.push_back(std::move(step));
    }
    m_replaying = false;
    select(caret, caret);
    ensureCursorVisible();
    emit UndoRedoChanged();
}

void TextArea::applyBreakKinds(int firstBlock, const QString &text, bool wholeText)
{
    const std::vector<int> kinds = breaksOf(text);
    QTextBlock block = document()->findBlockByNumber(firstBlock);
    for (int kind : kinds) {
        if (!block.isValid())
            break;
        block.setUserState(kind);
        block = block.next();
    }
    if (wholeText && block.isValid())
        block.setUserState(NoBreak);
}

void TextArea::setText(const QString &text)
{
    m_cacheValid = false;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    applyBreakKinds(0, text, true);
    rebuildCache();
    m_undo.clear();
    m_redo.clear();
    onSelectionMoved();
    emit UndoRedoChanged();
}

void TextArea::rebuildCache()
{
    m_cacheValid = false;
    ensureCache();
}

void TextArea::ensureCache() const
{
    if (m_cacheValid)
        return;
    const QTextDocument *doc = document();
    m_blockStart.clear();
    m_blockStart.reserve(static_cast<size_t>(doc->blockCount()));
    // The raw text has one paragraph separator between blocks; copying it in runs between the
    // separators is far cheaper than asking every block for its text.
    const QString raw = doc->toRawText();
    m_text.clear();
    // Room to grow, so that typing does not copy a long text at the first key.
    m_text.reserve(raw.size() + doc->blockCount() + 65536);
    QTextBlock block = doc->begin();
    qsizetype from = 0;
    m_blockStart.push_back(0);
    while (true) {
        const qsizetype sep = raw.indexOf(QChar(QChar::ParagraphSeparator), from);
        if (sep < 0 || !block.next().isValid()) {
            m_text += QStringView(raw).mid(from, (sep < 0 ? raw.size() : sep) - from);
            break;
        }
        m_text += QStringView(raw).mid(from, sep - from);
        appendBreak(m_text, kindOf(block));
        block = block.next();
        m_blockStart.push_back(static_cast<int>(m_text.size()));
        from = sep + 1;
    }
    m_cacheValid = true;
}

QString TextArea::Text() const
{
    ensureCache();
    return m_text;
}

int TextArea::TextLength() const
{
    ensureCache();
    return static_cast<int>(m_text.size());
}

int TextArea::ToModelPosition(int documentPosition) const
{
    ensureCache();
    const QTextBlock block = document()->findBlock(std::max(0, documentPosition));
    if (!block.isValid() || block.blockNumber() >= static_cast<int>(m_blockStart.size()))
        return static_cast<int>(m_text.size());
    const int offset = std::min(documentPosition - block.position(), block.length() - 1);
    return m_blockStart[static_cast<size_t>(block.blockNumber())] + offset;
}

int TextArea::ToDocumentPosition(int modelPosition, bool roundUp) const
{
    ensureCache();
    const int pos = std::clamp(modelPosition, 0, static_cast<int>(m_text.size()));
    auto it = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), pos);
    const int index = static_cast<int>(it - m_blockStart.begin()) - 1;
    const QTextBlock block = document()->findBlockByNumber(index);
    const int textLength = block.length() - 1;
    const int offset = pos - m_blockStart[static_cast<size_t>(index)];
    if (offset <= textLength)
        return block.position() + offset;
    // Inside a two-character break: before it, or after it when rounding up.
    return block.position() + textLength + (roundUp ? 1 : 0);
}

int TextArea::LineCount() const
{
    return document()->blockCount();
}

int TextArea::LineOfPosition(int position) const
{
    return document()->findBlock(ToDocumentPosition(position)).blockNumber() + 1;
}

int TextArea::LineStart(int line) const
{
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, LineCount()) - 1);
    return ToModelPosition(block.position());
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
    ensureCache();
    return m_text.mid(SelStart(), SelLength());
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
    // Frame markers would make blocks that the text's own breaks do not account for.
    QString clean = text;
    clean.replace(QChar(0xFDD0), QChar(QChar::ReplacementCharacter)).replace(QChar(0xFDD1), QChar(QChar::ReplacementCharacter));
    const int start = SelStart();
    const int end = start + SelLength();
    QTextCursor c = textCursor();
    c.setPosition(ToDocumentPosition(start));
    c.setPosition(ToDocumentPosition(end, true), QTextCursor::KeepAnchor);
    m_pendingKinds = breaksOf(clean);
    if (clean.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(clean);
    m_pendingKinds.reset();
    setTextCursor(c);
}

void TextArea::patchCache(int modelStart, int modelEnd, const QString &text)
{
    // The edit replaced exactly [modelStart, modelEnd) of the model text with text, breaks
    // included; so a command working through the selection on a long text pays for moving
    // memory, not for rebuilding the whole text from the document.
    // Removing and inserting move the tail in place; replace would copy the whole text.
    if (modelEnd > modelStart)
        m_text.remove(modelStart, modelEnd - modelStart);
    if (!text.isEmpty())
        m_text.insert(modelStart, text);
    auto first = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), modelStart);
    auto last = std::upper_bound(first, m_blockStart.end(), modelEnd);
    const size_t at = static_cast<size_t>(first - m_blockStart.begin());
    m_blockStart.erase(first, last);
    std::vector<int> starts;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        else if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QChar(QChar::ParagraphSeparator))
            continue;
        starts.push_back(modelStart + i + 1);
    }
    m_blockStart.insert(m_blockStart.begin() + static_cast<std::ptrdiff_t>(at), starts.begin(), starts.end());
    const int delta = n - (modelEnd - modelStart);
    for (size_t k = at + starts.size(); k < m_blockStart.size(); ++k)
        m_blockStart[k] += delta;
    m_cacheValid = static_cast<int>(m_blockStart.size()) == document()->blockCount();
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
    QPlainTextEdit::paintEvent(e);
    if (!m_drawingCaret || !hasFocus() || isReadOnly())
        return;
    QPainter painter(viewport());
    const QRect r = CaretRect();
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), palette().color(QPalette::Text));
}

void TextArea::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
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
    const bool toEnd = e->matches(QKeySequence::MoveToEndOfLine) || e->matches(QKeySequence::SelectEndOfLine);
    const bool toStart = e->matches(QKeySequence::MoveToStartOfLine) || e->matches(QKeySequence::SelectStartOfLine);
    if (!WordWrap() || (!toEnd && !toStart))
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
    const bool select = e->matches(QKeySequence::SelectEndOfLine) || e->matches(QKeySequence::SelectStartOfLine);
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
    return QPlainTextEdit::event(e);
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
    if (e->matches(QKeySequence::Undo)) {
        Undo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Redo) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)
        || key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        Redo();
        e->accept();
        return;
    }
    // Shift+Enter would insert a Unicode line separator; every Enter starts a new line here.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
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
    menu->exec(e->globalPos());
}

QMimeData *TextArea::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(ToClipboardBreaks(SelText()));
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
    setSelText(FromClipboardBreaks(source->text()));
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
    m_openGroup = m_nextGroup++;
    int target = drop;
    if (move) {
        setSelText(QString());
        if (drop >= end)
            target -= end - start;
    }
    // Inserted beside the selection, not through it, so that undoing a copy brings back the
    // selection the drag started from.
    replaceRange(target, target, text);
    const int caret = target + static_cast<int>(text.size());
    select(caret, caret);
    m_openGroup = 0;
    setFocus();
}
