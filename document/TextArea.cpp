#include "document/TextArea.h"

#include "desktop/Desktop.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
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

// Index of the first CR, LF or U+2029 at or after from, or n. A loaded file is scanned whole,
// so eight characters are tested at a time where the processor allows.
qsizetype nextBreakCharacter(const char16_t *s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i ps = _mm_set1_epi16(static_cast<short>(QChar::ParagraphSeparator));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)), _mm_cmpeq_epi16(v, ps));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'\r' || c == u'\n' || c == char16_t(QChar::ParagraphSeparator))
            return i;
    }
    return n;
}

// Calls f(kind) for each break of a text in order, as QTextCursor splits it into blocks.
template <typename F> void forEachBreak(QStringView text, F f)
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    for (qsizetype i = nextBreakCharacter(s, 0, n); i < n; i = nextBreakCharacter(s, i + 1, n)) {
        const char16_t c = s[i];
        if (c == u'\r') {
            if (i + 1 < n && s[i + 1] == u'\n') {
                f(CarriageReturnLineFeed);
                ++i;
            } else {
                f(CarriageReturn);
            }
        } else if (c == u'\n') {
            f(LineFeed);
        } else {
            f(ParagraphSep);
        }
    }
}

std::vector<int> breaksOf(const QString &text)
{
    std::vector<int> kinds;
    forEachBreak(text, [&](int kind) { kinds.push_back(kind); });
    return kinds;
}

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
    , m_kinds(CarriageReturnLineFeed)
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
    rebuildKinds();
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::onContentsChange);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::Change);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextArea::onSelectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextArea::onSelectionMoved);
}

void TextArea::onSelectionMoved()
{
    // While a new text is set the positions cannot be mapped yet; setText maps them afterwards.
    if (m_settingText)
        return;
    const QTextCursor c = textCursor();
    m_selPosition = ToModelPosition(c.position());
    m_selAnchor = c.anchor() == c.position() ? m_selPosition : ToModelPosition(c.anchor());
    if (!m_movingToLineEnd)
        m_caretAtLineEnd = false;
    updateCaretDrawing();
}

void TextArea::onContentsChange(int position, int removed, int added)
{
    const quint64 before = m_revision++;
    if (m_settingText) {
        forgetEdits();
        return;
    }
    QTextDocument *doc = document();
    // The toolkit may count the document's closing separator in both figures.
    const int newLength = doc->characterCount() - 1;
    const int oldLength = newLength - added + removed;
    removed = std::clamp(removed, 0, std::max(0, oldLength - position));
    added = std::clamp(added, 0, std::max(0, newLength - position));
    const QTextBlock first = doc->findBlock(position);
    if (!first.isValid() || m_kinds.Size() == 0) {
        rebuildKinds();
        forgetEdits();
        return;
    }
    const int firstNumber = first.blockNumber();
    // Everything before position is unchanged, so its block starts where it did.
    const int modelStart = blockModelStart(first) + (position - first.position());
    if (m_knownChange && m_knownChange->start == modelStart && added == m_knownChange->addedInDocument
        && removed == m_knownChange->removedInDocument) {
        applyKnownChange(before, first);
        return;
    }

    QTextCursor range(doc);
    range.setPosition(position);
    range.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString newDoc = range.selectedText();
    const int n = static_cast<int>(newDoc.size());
    const int addedBreaks = static_cast<int>(newDoc.count(QChar(QChar::ParagraphSeparator)));
    const int removedBreaks = addedBreaks + m_kinds.Size() - doc->blockCount();
    if (removedBreaks < 0 || firstNumber + removedBreaks >= m_kinds.Size()) {
        // Blocks the text does not account for (frame markers): read it all again; the change
        // cannot be undone.
        rebuildKinds();
        forgetEdits();
        m_undo.clear();
        m_redo.clear();
        emit UndoRedoChanged();
        return;
    }
    // The replaced stretch as it was, from the copy kept before the change when it covers it.
    const bool known = removed == 0
                       || (m_kept.valid && position >= m_kept.start
                           && position + removed <= m_kept.start + static_cast<int>(m_kept.text.size()));
    const QString oldDoc = known ? m_kept.text.mid(position - m_kept.start, removed) : QString();
    std::vector<int> oldKinds; // kind of each break of the old stretch
    int wideRemoved = 0;
    for (int k = 0; k < removedBreaks; ++k) {
        oldKinds.push_back(m_kinds.At(firstNumber + k));
        wideRemoved += oldKinds.back() == CarriageReturnLineFeed ? 1 : 0;
    }
    const int modelEnd = modelStart + removed + wideRemoved;
    // The block the change ends in keeps the break that ended the old block it ran into.
    const int endKind = m_kinds.At(firstNumber + removedBreaks);

    // Kinds of the breaks in the new stretch. Given ones come from setSelText or an undo step.
    // Otherwise the toolkit made the change (typing, a drop): breaks it left as they were keep
    // their kind, new ones are typed and so CR LF.
    const int o = static_cast<int>(oldDoc.size());
    int prefix = 0;
    int suffix = 0;
    if (!m_pendingKinds && known) {
        while (prefix < n && prefix < o && newDoc[prefix] == oldDoc[prefix])
            ++prefix;
        while (suffix < n - prefix && suffix < o - prefix && newDoc[n - 1 - suffix] == oldDoc[o - 1 - suffix])
            ++suffix;
    }
    QString inserted;
    inserted.reserve(n + addedBreaks);
    std::vector<uint8_t> newKinds;
    newKinds.reserve(static_cast<size_t>(addedBreaks) + 1);
    QTextBlock block = first;
    size_t given = 0;
    for (int j = 0; j < n; ++j) {
        const QChar c = newDoc[j];
        if (c != QChar(QChar::ParagraphSeparator)) {
            inserted += c;
            continue;
        }
        int kind = CarriageReturnLineFeed;
        if (m_pendingKinds) {
            kind = given < m_pendingKinds->size() ? (*m_pendingKinds)[given++] : CarriageReturnLineFeed;
        } else if (j < prefix) {
            // The same break counted from the start of the old stretch, or from its end.
            kind = oldKinds[newKinds.size()];
        } else if (j >= n - suffix) {
            kind = oldKinds[static_cast<size_t>(removedBreaks - (addedBreaks - static_cast<int>(newKinds.size())))];
        }
        appendBreak(inserted, kind);
        newKinds.push_back(static_cast<uint8_t>(kind));
        if (block.isValid()) {
            block.setUserState(kind);
            block = block.next();
        }
    }
    if (block.isValid())
        block.setUserState(endKind);
    newKinds.push_back(static_cast<uint8_t>(endKind));
    m_kinds.Replace(firstNumber, removedBreaks + 1, newKinds);

    // The kept copy follows the change, so that more changes of one key or drop find it too.
    if (m_kept.valid) {
        const int keptEnd = m_kept.start + static_cast<int>(m_kept.text.size());
        if (known)
            m_kept.text.replace(position - m_kept.start, removed, newDoc);
        else if (position + removed <= m_kept.start)
            m_kept.start += added - removed;
        else if (position < keptEnd)
            m_kept = Kept();
    }

    m_lastEdit = Edit{before, m_revision, modelStart, modelEnd - modelStart, inserted};
    journal(m_lastEdit);
    if (m_replaying)
        return;
    if (!known) {
        // What went is not known, so neither this change nor any before it can be undone.
        m_undo.clear();
        m_redo.clear();
        emit UndoRedoChanged();
        return;
    }
    UndoStep step;
    step.start = modelStart;
    step.removed.reserve(o + wideRemoved);
    int breakIndex = 0;
    for (const QChar c : oldDoc) {
        if (c == QChar(QChar::ParagraphSeparator))
            appendBreak(step.removed, oldKinds[static_cast<size_t>(breakIndex++)]);
        else
            step.removed += c;
    }
    step.inserted = inserted;
    step.anchorBefore = m_selAnchor;
    step.positionBefore = m_selPosition;
    step.typed = !m_pendingKinds;
    if (step.removed != step.inserted)
        record(std::move(step));
}

void TextArea::applyKnownChange(quint64 before, const QTextBlock &first)
{
    // As the general case below, without reading the old and new stretches character by
    // character: a change spanning most of a long text stays cheap.
    const KnownChange known = *m_knownChange;
    const QString &text = *known.text;
    const int firstNumber = first.blockNumber();
    // ReplacePieces has found them already.
    std::vector<int> found;
    const std::vector<int> &addedKinds = m_pendingKinds ? *m_pendingKinds : (found = breaksOf(text));
    const int addedBreaks = static_cast<int>(addedKinds.size());
    const int removedBreaks = addedBreaks + m_kinds.Size() - document()->blockCount();
    if (removedBreaks < 0 || firstNumber + removedBreaks >= m_kinds.Size()) {
        rebuildKinds();
        forgetEdits();
        m_undo.clear();
        m_redo.clear();
        emit UndoRedoChanged();
        return;
    }
    const int endKind = m_kinds.At(firstNumber + removedBreaks);
    std::vector<uint8_t> newKinds;
    newKinds.reserve(addedKinds.size() + 1);
    QTextBlock block = first;
    for (int kind : addedKinds) {
        newKinds.push_back(static_cast<uint8_t>(kind));
        if (block.isValid()) {
            block.setUserState(kind);
            block = block.next();
        }
    }
    if (block.isValid())
        block.setUserState(endKind);
    newKinds.push_back(static_cast<uint8_t>(endKind));
    m_kinds.Replace(firstNumber, removedBreaks + 1, newKinds);
    // The copy kept for a key is of no use after this; the next change keeps its own.
    m_kept = Kept();

    m_lastEdit = Edit{before, m_revision, known.start, known.end - known.start, text};
    journal(m_lastEdit);
    if (m_replaying)
        return;
    UndoStep step;
    step.start = known.start;
    step.removed = known.old;
    step.inserted = text;
    step.anchorBefore = m_selAnchor;
    step.positionBefore = m_selPosition;
    if (step.removed != step.inserted)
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
    keepRange(c.selectionStart(), c.selectionEnd());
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
    // Where each piece lies in the document, all taken before the first edit moves anything: in
    // one sweep over the text, a CR LF before a piece counting one position less. No piece
    // begins or ends inside a CR LF.
    const QString whole = Text();
    const QChar *w = whole.constData();
    std::vector<std::pair<int, int>> places;
    places.reserve(pieces.size());
    int scanned = 0;
    int pairs = 0;
    const auto documentPosition = [&](int model) {
        for (; scanned < model; ++scanned)
            pairs += scanned > 0 && w[scanned] == QLatin1Char('\n') && w[scanned - 1] == QLatin1Char('\r') ? 1 : 0;
        return model - pairs;
    };
    const int startInDocument = documentPosition(start);
    for (const Piece &piece : pieces) {
        const int from = documentPosition(piece.start);
        places.emplace_back(from, documentPosition(piece.end));
    }
    const int removedInDocument = documentPosition(end) - startInDocument;
    // One edit block makes one change of the document, spanning [start, end): the kinds of its
    // breaks are those of text, the breaks between the pieces included.
    m_pendingKinds = breaksOf(text);
    const auto wideBreaks = std::count(m_pendingKinds->begin(), m_pendingKinds->end(), int(CarriageReturnLineFeed));
    m_knownChange = KnownChange{start, end, &text, whole.mid(start, end - start), removedInDocument,
                                static_cast<int>(text.size() - wideBreaks)};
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
    QTextDocument *doc = document();
    std::vector<uint8_t> kinds;
    {
        // What the document's own setPlainText does (its undo is off already), but a piece at a
        // time. The box's setPlainText would go over the whole text once more to give it the
        // caret's character format, which here is always the plain one it has.
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        doc->clear();
        // A CR ending one piece waits for the next: followed by an LF it is one break.
        bool carriedReturn = false;
        while (std::optional<QString> piece = next()) {
            QString text = std::move(*piece);
            if (carriedReturn)
                text.prepend(QLatin1Char('\r'));
            carriedReturn = text.endsWith(QLatin1Char('\r'));
            if (carriedReturn)
                text.chop(1);
            forEachBreak(text, [&](int kind) { kinds.push_back(static_cast<uint8_t>(kind)); });
            cursor.insertText(text);
        }
        if (carriedReturn) {
            kinds.push_back(CarriageReturn);
            cursor.insertText(QStringLiteral("\r"));
        }
        cursor.endEditBlock();
    }
    // The caret to the start, the view with it, as a text set through the box leaves them.
    setTextCursor(QTextCursor(doc));
    m_settingText = false;
    m_kept = Kept();
    forgetEdits();
    kinds.push_back(NoBreak);
    // The blocks are all fresh, so they read as CR LF already: only other kinds are written to
    // them, and a file with CR LF breaks is not walked block by block at all.
    const bool allWide = std::all_of(kinds.begin(), kinds.end() - 1, [](uint8_t kind) { return kind == CarriageReturnLineFeed; });
    if (!allWide) {
        QTextBlock block = document()->begin();
        for (auto kind = kinds.begin(); kind != kinds.end() - 1 && block.isValid(); ++kind, block = block.next()) {
            if (*kind != CarriageReturnLineFeed)
                block.setUserState(*kind);
        }
    }
    if (static_cast<int>(kinds.size()) == document()->blockCount())
        m_kinds.Reset(kinds);
    else
        rebuildKinds();
    m_undo.clear();
    m_redo.clear();
    onSelectionMoved();
    emit UndoRedoChanged();
}

void TextArea::rebuildKinds()
{
    const QTextDocument *doc = document();
    std::vector<uint8_t> kinds;
    kinds.reserve(static_cast<size_t>(doc->blockCount()));
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        kinds.push_back(static_cast<uint8_t>(kindOf(block)));
    m_kinds.Reset(kinds);
}

int TextArea::blockModelStart(const QTextBlock &block) const
{
    return block.position() + m_kinds.WideBefore(block.blockNumber());
}

QString TextArea::buildText() const
{
    // The raw text has one paragraph separator between blocks; copying it in runs between the
    // separators is far cheaper than asking every block for its text.
    const QString raw = document()->toRawText();
    QString out(raw.size() + m_kinds.Wide(), Qt::Uninitialized);
    const QChar *from = raw.constData();
    const QChar *const end = from + raw.size();
    QChar *to = out.data();
    QChar *const outEnd = to + out.size();
    m_kinds.ForEach([&](uint8_t kind) {
        if (kind == NoBreak)
            return; // the last block
        const QChar *sep = std::find(from, end, QChar(QChar::ParagraphSeparator));
        const qsizetype run = std::min<qsizetype>(sep - from, outEnd - to);
        std::copy(from, from + run, to);
        to += run;
        from = sep == end ? end : sep + 1;
        if (kind == CarriageReturnLineFeed && outEnd - to >= 2) {
            *to++ = QLatin1Char('\r');
            *to++ = QLatin1Char('\n');
        } else if (to < outEnd) {
            *to++ = kind == LineFeed ? QChar(QLatin1Char('\n'))
                    : kind == CarriageReturn ? QChar(QLatin1Char('\r'))
                                             : QChar(QChar::ParagraphSeparator);
        }
    });
    const qsizetype run = std::min<qsizetype>(end - from, outEnd - to);
    std::copy(from, from + run, to);
    to += run;
    out.truncate(to - out.constData());
    return out;
}

QString TextArea::modelText(int docStart, int docEnd) const
{
    if (docEnd <= docStart)
        return QString();
    const QString selected = documentText(docStart, docEnd);
    int block = document()->findBlock(docStart).blockNumber();
    QString out;
    out.reserve(selected.size() + 16);
    for (const QChar ch : selected) {
        if (ch == QChar(QChar::ParagraphSeparator))
            appendBreak(out, m_kinds.At(block++));
        else
            out += ch;
    }
    return out;
}

namespace {

// Edits kept for copies of the text to follow. Past these, typing on for long without the text
// being needed, putting it together afresh is cheaper than replaying them.
constexpr size_t kJournalEdits = 4096;
constexpr qsizetype kJournalCharacters = qsizetype(1) << 18;

} // namespace

void TextArea::journal(const Edit &edit)
{
    if (!m_journal.empty() && m_journal.back().to != edit.from)
        forgetEdits();
    m_journal.push_back(edit);
    m_journalSize += edit.inserted.size();
    // The newest edit stays however long: one long change (a Replace All) is brought into a copy
    // by one replace, cheaper than putting the whole text together again.
    while (m_journal.size() > 1 && (m_journal.size() > kJournalEdits || m_journalSize > kJournalCharacters)) {
        m_journalSize -= m_journal.front().inserted.size();
        m_journal.pop_front();
    }
    // A whole text older than every edit kept is of no more use.
    if (m_hasText && m_textRevision != m_revision && (m_journal.empty() || m_journal.front().from > m_textRevision))
        dropText();
}

void TextArea::forgetEdits()
{
    m_journal.clear();
    m_journalSize = 0;
    dropText();
}

void TextArea::dropText() const
{
    m_text = QString();
    m_hasText = false;
}

bool TextArea::FollowEdits(QString &copy, quint64 from, const std::function<QString(QStringView)> &convert) const
{
    if (from == m_revision)
        return true;
    if (m_journal.empty() || m_journal.back().to != m_revision || from < m_journal.front().from)
        return false;
    // Revisions grow along the journal, one edit to the next.
    const auto first = std::lower_bound(m_journal.begin(), m_journal.end(), from,
                                        [](const Edit &e, quint64 revision) { return e.from < revision; });
    if (first == m_journal.end() || first->from != from)
        return false;
    const auto insertedOf = [&](const Edit &e) { return convert ? convert(e.inserted) : e.inserted; };
    if (first + 1 == m_journal.end()) {
        if (first->start < 0 || first->removed < 0 || first->start + first->removed > copy.size())
            return false;
        copy.replace(first->start, first->removed, insertedOf(*first));
        return true;
    }
    // A gap buffer: the gap goes from edit to edit, so typing in one place moves the text after
    // it once, not once per key.
    qsizetype growth = 0;
    for (auto e = first; e != m_journal.end(); ++e)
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
    for (auto e = first; e != m_journal.end(); ++e) {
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

QString TextArea::Text() const
{
    if (m_hasText && !FollowEdits(m_text, m_textRevision))
        dropText();
    if (!m_hasText) {
        m_text = buildText();
        m_hasText = true;
    }
    m_textRevision = m_revision;
    return m_text;
}

int TextArea::TextLength() const
{
    return document()->characterCount() - 1 + m_kinds.Wide();
}

int TextArea::ToModelPosition(int documentPosition) const
{
    const QTextBlock block = document()->findBlock(std::max(0, documentPosition));
    if (!block.isValid())
        return TextLength();
    const int offset = std::min(documentPosition - block.position(), block.length() - 1);
    return blockModelStart(block) + offset;
}

int TextArea::ToDocumentPosition(int modelPosition, bool roundUp) const
{
    const QTextDocument *doc = document();
    const int pos = std::clamp(modelPosition, 0, TextLength());
    QTextBlock block;
    if (m_kinds.Wide() == 0) {
        block = doc->findBlock(pos);
    } else {
        // The last block starting at or before pos in the model; the block starts grow with the
        // block number both in the document and in the model.
        // It is no later than the block holding the same document position, and no earlier
        // than the one holding the position all the wide breaks before.
        const int last = doc->characterCount() - 1;
        int low = doc->findBlock(std::clamp(pos - m_kinds.Wide(), 0, last)).blockNumber();
        int high = std::max(low, doc->findBlock(std::min(pos, last)).blockNumber());
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (blockModelStart(doc->findBlockByNumber(mid)) <= pos)
                low = mid;
            else
                high = mid - 1;
        }
        block = doc->findBlockByNumber(low);
    }
    if (!block.isValid())
        return doc->characterCount() - 1;
    const int textLength = block.length() - 1;
    const int offset = pos - blockModelStart(block);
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
    const QTextCursor c = textCursor();
    return modelText(c.selectionStart(), c.selectionEnd());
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
    keepRange(c.selectionStart(), c.selectionEnd());
    m_pendingKinds = breaksOf(clean);
    if (clean.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(clean);
    m_pendingKinds.reset();
    setTextCursor(c);
}

void TextArea::keepRange(int docStart, int docEnd)
{
    const int length = document()->characterCount() - 1;
    docStart = std::clamp(docStart, 0, length);
    docEnd = std::clamp(docEnd, docStart, length);
    m_kept.valid = true;
    m_kept.start = docStart;
    m_kept.text = documentText(docStart, docEnd);
}

QString TextArea::documentText(int docStart, int docEnd) const
{
    // Read from the blocks, as a cursor's selected text would give it. A cursor placed at both
    // ends would also lay out and shape both lines to find its x, and this runs at every key.
    QString out;
    if (docEnd <= docStart)
        return out;
    out.reserve(docEnd - docStart);
    for (QTextBlock block = document()->findBlock(docStart); block.isValid() && block.position() < docEnd;
         block = block.next()) {
        const int at = block.position();
        const QString line = block.text();
        const int from = std::max(0, docStart - at);
        const int to = std::min(static_cast<int>(line.size()), docEnd - at);
        if (to > from)
            out += QStringView(line).mid(from, to - from);
        const int separator = at + block.length() - 1;
        if (separator >= docStart && separator < docEnd)
            out += QChar(QChar::ParagraphSeparator);
    }
    return out;
}

void TextArea::keepAroundSelection()
{
    // What a key, an input method or a context menu entry removes lies in the selection or
    // next to the caret: at most the line before or after it.
    const QTextCursor c = textCursor();
    const QTextDocument *doc = document();
    QTextBlock from = doc->findBlock(c.selectionStart());
    QTextBlock to = doc->findBlock(c.selectionEnd());
    if (from.previous().isValid())
        from = from.previous();
    if (to.next().isValid())
        to = to.next();
    keepRange(from.position(), to.position() + to.length() - 1);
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
        m_kept = Kept(); // nothing goes, so nothing need be kept
    } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier) && !caret.hasSelection()) {
        // The box takes the one character before the caret: a surrogate pair at most, or the break.
        keepRange(caret.position() - 2, caret.position());
    } else if (mayChangeText(e)) {
        keepAroundSelection();
    }
    // Shift+Enter would insert a Unicode line separator; every Enter starts a new line here.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TextArea::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty() || e->replacementLength() > 0)
        keepAroundSelection();
    QPlainTextEdit::inputMethodEvent(e);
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
