#include "document/TextModel.h"

#include "document/LineBreaks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>

using namespace LineBreaks;

namespace {

int kindOf(const QTextBlock &block)
{
    if (!block.next().isValid())
        return NoBreak;
    const int state = block.userState();
    return state > 0 && state <= FrameEndMark ? state : CarriageReturnLineFeed;
}

} // namespace

TextModel::TextModel(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_kinds(CarriageReturnLineFeed)
{
    // A document reports its changes only once it has a layout; a text box has set its own.
    m_document->documentLayout();
    rebuildKinds();
    connect(m_document, &QTextDocument::contentsChange, this, &TextModel::onContentsChange);
    // Before the box hears that the text changed (it connects after the model).
    connect(m_document, &QTextDocument::contentsChanged, this, &TextModel::joinSplitBreaks);
    m_textIdle = new QTimer(this);
    m_textIdle->setSingleShot(true);
    m_textIdle->setInterval(kIdleTextMs);
    connect(m_textIdle, &QTimer::timeout, this, [this] { dropText(); });
}

void TextModel::onContentsChange(int position, int removed, int added)
{
    // A line shown anew (preedit text, its underlines) is reported as that line replaced by
    // itself.
    if (m_showingOnly && removed == added)
        return;
    if (m_joining) {
        joinedAt(position);
        return;
    }
    const quint64 before = m_revision++;
    const bool changeWasPending = m_changePending;
    m_changePending = true;
    if (m_settingText) {
        forgetEdits();
        return;
    }
    if (m_filling)
        return;
    QTextDocument *doc = m_document;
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
        m_knownBefore = before;
        applyKnownChange(first);
        return;
    }

    QTextCursor range(doc);
    range.setPosition(position);
    range.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString newDoc = range.selectedText();
    const int n = static_cast<int>(newDoc.size());
    const int addedBreaks = static_cast<int>(newDoc.count(QChar(QChar::ParagraphSeparator)));
    const int removedBreaks = addedBreaks + m_kinds.Size() - doc->blockCount();
    if (!accountedFor(firstNumber, removedBreaks))
        return;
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

    // Kinds of the breaks in the new stretch. Given ones come from Replace or an undo step.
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
    size_t given = 0;
    size_t typed = 0;
    for (int j = 0; j < n; ++j) {
        const QChar c = newDoc[j];
        if (c != QChar(QChar::ParagraphSeparator)) {
            inserted += c;
            continue;
        }
        int kind = TypedKind();
        if (m_pendingKinds) {
            kind = given < m_pendingKinds->size() ? (*m_pendingKinds)[given++] : TypedKind();
        } else if (j < prefix) {
            // The same break counted from the start of the old stretch, or from its end.
            kind = oldKinds[newKinds.size()];
        } else if (j >= n - suffix) {
            kind = oldKinds[static_cast<size_t>(removedBreaks - (addedBreaks - static_cast<int>(newKinds.size())))];
        } else if (m_typedKinds && typed < m_typedKinds->size()) {
            kind = (*m_typedKinds)[typed++];
        }
        Append(inserted, kind);
        newKinds.push_back(static_cast<uint8_t>(kind));
    }
    setKinds(first, removedBreaks, std::move(newKinds));
    noteSplitBreaks(firstNumber - 1, firstNumber + addedBreaks);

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

    QString removedText;
    if (known) {
        removedText.reserve(o + wideRemoved);
        int breakIndex = 0;
        for (const QChar c : oldDoc) {
            if (c == QChar(QChar::ParagraphSeparator))
                Append(removedText, oldKinds[static_cast<size_t>(breakIndex++)]);
            else
                removedText += c;
        }
        if (removedText == inserted) {
            // The stretch was put back as it was (its breaks' kinds restored above): Text() is
            // the same, so there is nothing to report, follow or undo.
            m_revision = before;
            m_changePending = changeWasPending;
            return;
        }
    }
    if (known)
        m_count += CountCharacters(inserted) - CountCharacters(removedText);
    else
        m_countKnown = false;
    m_lastEdit = Edit{before, m_revision, modelStart, modelEnd - modelStart, inserted, {}, false};
    journal(m_lastEdit);
    if (m_replaying)
        return;
    if (!known) {
        // What went is not known, so neither this change nor any before it can be undone.
        forgetHistory();
        return;
    }
    UndoHistory::Step step;
    step.start = modelStart;
    step.removed = std::move(removedText);
    step.inserted = inserted;
    step.anchorBefore = m_selAnchor;
    step.positionBefore = m_selPosition;
    step.typed = !m_pendingKinds;
    if (step.removed != step.inserted)
        record(std::move(step));
}

void TextModel::applyKnownChange(const QTextBlock &first)
{
    // As the general case, without reading the old and new stretches character by character:
    // a change spanning most of a long text stays cheap. The kinds of the new breaks were found
    // before the change was made.
    const KnownChange &known = *m_knownChange;
    const std::vector<int> &addedKinds = *m_pendingKinds;
    const int firstNumber = first.blockNumber();
    const int addedBreaks = static_cast<int>(addedKinds.size());
    const int removedBreaks = addedBreaks + m_kinds.Size() - m_document->blockCount();
    if (!accountedFor(firstNumber, removedBreaks))
        return;
    std::vector<uint8_t> newKinds;
    newKinds.reserve(addedKinds.size() + 1);
    for (int kind : addedKinds)
        newKinds.push_back(static_cast<uint8_t>(kind));
    setKinds(first, removedBreaks, std::move(newKinds));
    noteSplitBreaks(firstNumber - 1, firstNumber + addedBreaks);
    // The copy kept for a key is of no use after this; the next change keeps its own.
    m_kept = Kept();
    finishChange(m_knownBefore, known.change, known.inverse, false);
}

void TextModel::finishChange(quint64 before, const std::shared_ptr<const TextChange> &change, bool inverse, bool counted)
{
    if (!counted) {
        const qsizetype grown = change->Measure(true, CountCharacters) - change->Measure(false, CountCharacters);
        m_count += inverse ? -grown : grown;
    }
    const int start = static_cast<int>(change->Start());
    const int removed = static_cast<int>((inverse ? change->NewEnd() : change->End()) - start);
    m_lastEdit = Edit{before, m_revision, start, removed, QString(), change, inverse};
    journal(m_lastEdit);
    if (m_replaying)
        return;
    UndoHistory::Step step;
    step.start = start;
    step.change = change;
    step.anchorBefore = m_selectionBefore.anchor;
    step.positionBefore = m_selectionBefore.position;
    record(std::move(step));
}

bool TextModel::accountedFor(int firstNumber, int removedBreaks)
{
    if (removedBreaks >= 0 && firstNumber + removedBreaks < m_kinds.Size())
        return true;
    // Blocks the text does not account for: read it all again; the change cannot be undone.
    rebuildKinds();
    forgetEdits();
    forgetHistory();
    return false;
}

void TextModel::setKinds(const QTextBlock &first, int removedBreaks, std::vector<uint8_t> kinds)
{
    const int firstNumber = first.blockNumber();
    // The block the change ends in keeps the break that ended the old block it ran into.
    const uint8_t endKind = m_kinds.At(firstNumber + removedBreaks);
    kinds.push_back(endKind);
    QTextBlock block = first;
    for (auto kind = kinds.begin(); kind != kinds.end() && block.isValid(); ++kind, block = block.next())
        block.setUserState(*kind);
    m_kinds.Replace(firstNumber, removedBreaks + 1, kinds);
}

void TextModel::noteSplitBreaks(int from, int to)
{
    from = std::max(0, from);
    to = std::min(to, m_kinds.Size() - 2);
    for (int i = from; i <= to; ++i) {
        if (m_kinds.At(i) != CarriageReturn || m_kinds.At(i + 1) != LineFeed)
            continue;
        const QTextBlock cr = m_document->findBlockByNumber(i);
        if (cr.next().length() == 1)
            m_splitBreaks.push_back(cr.position() + cr.length() - 1);
    }
}

void TextModel::joinSplitBreaks()
{
    if (m_splitBreaks.empty() || m_joining)
        return;
    std::vector<int> at;
    at.swap(m_splitBreaks);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    // Text() stays as it is: the CR's separator goes, and the LF's ends the joined line as a
    // CR LF. From the last on, so that the positions before stay where they are. A caret
    // between the two ends up before the CR LF.
    m_joining = true;
    // The box hears of the change once, after the joins, not at the first of them.
    const bool changePending = m_changePending;
    m_changePending = false;
    QTextCursor c(m_document);
    for (auto p = at.rbegin(); p != at.rend(); ++p) {
        c.setPosition(*p);
        c.setPosition(*p + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    m_joining = false;
    m_changePending = changePending;
}

void TextModel::joinedAt(int position)
{
    QTextBlock joined = m_document->findBlock(position);
    const int number = joined.blockNumber();
    if (!joined.isValid() || number + 1 >= m_kinds.Size()) {
        rebuildKinds();
        forgetEdits();
        forgetHistory();
        return;
    }
    joined.setUserState(CarriageReturnLineFeed);
    m_kinds.Replace(number, 2, {CarriageReturnLineFeed});
    if (m_kept.valid) {
        if (position < m_kept.start)
            --m_kept.start;
        else if (position < m_kept.start + static_cast<int>(m_kept.text.size()))
            m_kept.text.remove(position - m_kept.start, 1);
    }
}

void TextModel::record(UndoHistory::Step step)
{
    m_history.Record(std::move(step));
    emit UndoRedoChanged();
}

void TextModel::forgetHistory()
{
    m_history.Clear();
    emit UndoRedoChanged();
}

void TextModel::Replace(QTextCursor &cursor, const QString &text)
{
    Keep(cursor.selectionStart(), cursor.selectionEnd());
    m_pendingKinds = Of(text);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    m_pendingKinds.reset();
}

void TextModel::ReplaceRange(int start, int end, const QString &text)
{
    const int from = ToDocumentPosition(start);
    const int to = ToDocumentPosition(end, true);
    // An end inside a CR LF (an undo after the box joined a CR and an LF) takes in the whole
    // break and keeps the half it does not replace.
    QString replacement = text;
    if (ToModelPosition(from) < start)
        replacement.prepend(QLatin1Char('\r'));
    if (ToModelPosition(to) > end)
        replacement.append(QLatin1Char('\n'));
    QTextCursor c(m_document);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    Replace(c, replacement);
}

void TextModel::ApplyChange(std::shared_ptr<const TextChange> change)
{
    if (!change || change->ChangesNothing())
        return;
    applyChange(change, false);
}

void TextModel::applyChange(const std::shared_ptr<const TextChange> &change, bool inverse)
{
    // The selection an undo gives back is the one from before: the edits move the caret.
    m_selectionBefore = Selection{m_selAnchor, m_selPosition};
    // Touching one piece of the document costs about what filling in this many characters anew
    // does (bench_replace); touching each also leaves a fragment of the document's own behind.
    // A few pieces are touched however short the text.
    constexpr qsizetype kPieceCost = 64;
    constexpr qsizetype kFewPieces = 4096;
    // Taking out and putting in most of the text (a conversion of all of it) costs the
    // document more than filling it anew: it splits and joins its blocks for each line.
    const bool many = change->Count() > kFewPieces && change->Count() > TextLength() / kPieceCost;
    const bool most = change->Touched() > TextLength();
    if (many || most)
        changeByFilling(change, inverse);
    else
        changeInPlaces(change, inverse);
}

void TextModel::changeInPlaces(const std::shared_ptr<const TextChange> &change, bool inverse)
{
    // Where each piece lies in the document, all taken before the first edit moves anything, in
    // one walk over the blocks from the first piece on; with them the kinds of the breaks of the
    // new stretch: those between the pieces as they are, then each piece's own.
    struct DocumentEdit {
        int from = 0;
        int to = 0;
        QString text;
        size_t kinds = 0; // how many of the new kinds are its own
        int added = 0;    // its text's length in the document
        int modelFrom = 0;
    };
    std::vector<DocumentEdit> edits;
    edits.reserve(static_cast<size_t>(change->Count()));
    std::vector<int> kinds;
    QTextBlock block = m_document->findBlock(ToDocumentPosition(static_cast<int>(change->Start())));
    int blockStart = blockModelStart(block);
    int blockPosition = block.position(); // asked once: the block's own answer climbs its tree
    int keptFrom = std::numeric_limits<int>::max(); // breaks from here on lie between pieces
    const auto nextStart = [&] {
        return blockStart + block.length() - 1 + (kindOf(block) == CarriageReturnLineFeed ? 2 : 1);
    };
    const auto moveTo = [&](qsizetype position, bool keep) {
        while (block.next().isValid() && nextStart() <= position) {
            if (keep && blockPosition + block.length() - 1 >= keptFrom)
                kinds.push_back(kindOf(block));
            blockStart = nextStart();
            blockPosition += block.length();
            block = block.next();
        }
    };
    int modelStart = 0;
    int removedInDocument = 0;
    int addedInDocument = 0;
    change->ForEach(inverse, [&](const TextChange::Piece &piece) {
        QString text = TextChange::NewText(piece);
        // A piece that would begin or end inside a CR LF of the document takes in the whole
        // break, keeping the half it does not replace.
        moveTo(piece.start, true);
        int offset = static_cast<int>(piece.start) - blockStart;
        int from = blockPosition + std::min(offset, block.length() - 1);
        const bool keptCr = offset > block.length() - 1;
        if (keptCr)
            text.prepend(QLatin1Char('\r'));
        const int modelFrom = static_cast<int>(piece.start) - (offset > block.length() - 1 ? 1 : 0);
        moveTo(piece.start + piece.oldLength, false);
        offset = static_cast<int>(piece.start + piece.oldLength) - blockStart;
        int to = blockPosition + std::min(offset, block.length() - 1);
        if (offset > block.length() - 1) {
            ++to;
            text.append(QLatin1Char('\n'));
        }
        int editModelFrom = modelFrom;
        if (!edits.empty() && from <= edits.back().to) {
            // Next to the last edit, or on the other side of one CR LF from it: one edit, and
            // then neither half of that break is kept.
            DocumentEdit &last = edits.back();
            kinds.resize(kinds.size() - last.kinds);
            addedInDocument -= last.added;
            text = from < last.to ? last.text.chopped(1) + (keptCr ? text.mid(1) : text) : last.text + text;
            from = last.from;
            editModelFrom = last.modelFrom;
            removedInDocument -= last.to - last.from;
            edits.pop_back();
        }
        // A CR just before the edit and an LF at the start of its new text (or just after an
        // empty one) are one CR LF in the text: the edit takes in the CR, so that the document
        // keeps them as one break too. The same for a CR at its end and an LF just after it.
        const auto lineFeedAt = [&](int position) {
            const QTextBlock b = m_document->findBlock(position);
            return b.next().isValid() && position == b.position() + b.length() - 1 && kindOf(b) == LineFeed;
        };
        if (text.isEmpty() ? lineFeedAt(to) : text.front() == QLatin1Char('\n')) {
            const QTextBlock b = m_document->findBlock(from);
            if (from == b.position() && b.previous().isValid() && kindOf(b.previous()) == CarriageReturn) {
                --from;
                --editModelFrom;
                text.prepend(QLatin1Char('\r'));
                if (!edits.empty())
                    kinds.pop_back(); // that break, passed as one between the edits
            }
        }
        if (!text.isEmpty() && text.back() == QLatin1Char('\r') && lineFeedAt(to)) {
            ++to;
            text.append(QLatin1Char('\n'));
        }
        if (edits.empty())
            modelStart = editModelFrom;
        const size_t before = kinds.size();
        int wide = 0;
        LineBreaks::ForEach(text, [&](int kind) {
            kinds.push_back(kind);
            wide += kind == CarriageReturnLineFeed ? 1 : 0;
        });
        const int added = static_cast<int>(text.size()) - wide;
        removedInDocument += to - from;
        addedInDocument += added;
        edits.push_back(DocumentEdit{from, to, std::move(text), kinds.size() - before, added, editModelFrom});
        keptFrom = to;
    });
    if (edits.empty())
        return;
    // The stretch from the first edit to the last: what lies between the edits stays.
    const int span = edits.back().to - edits.front().from;
    const int between = span - removedInDocument;
    m_pendingKinds = std::move(kinds);
    m_knownChange = KnownChange{modelStart, change, inverse, span, addedInDocument + between};
    QTextCursor c(m_document);
    c.beginEditBlock();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        c.setPosition(edit->from);
        c.setPosition(edit->to, QTextCursor::KeepAnchor);
        if (edit->text.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(edit->text);
    }
    c.endEditBlock();
    m_pendingKinds.reset();
    m_knownChange.reset();
}

void TextModel::changeByFilling(const std::shared_ptr<const TextChange> &change, bool inverse)
{
    const quint64 before = m_revision;
    // The whole text is at hand (a Replace All has just searched it): changed in place, it fills
    // the document, which lets go of its old text first. No other copy of the text is made.
    Text();
    if (!change->ApplyTo(m_text, inverse)) {
        dropText();
        return; // not the text the change was made on; cannot happen
    }
    // Given whole, the text is shared, not copied. Given in pieces, each a copy freed among the
    // document's growing buffers, the peak of memory stood higher by about the text's own size
    // (bench_replace, every character replaced).
    bool given = false;
    m_filling = true;
    fill([&]() -> std::optional<QString> {
        if (given)
            return std::nullopt;
        given = true;
        return m_text;
    });
    m_filling = false;
    m_kept = Kept();
    m_hasText = true;
    m_textRevision = m_revision;
    finishChange(before, change, inverse, true);
}

std::optional<TextModel::Selection> TextModel::Undo()
{
    Selection before;
    m_replaying = true;
    const bool done = m_history.Undo([this](int start, int end, const QString &text) { ReplaceRange(start, end, text); },
                                     [this](const std::shared_ptr<const TextChange> &change, bool inverse) { applyChange(change, inverse); },
                                     before.anchor, before.position);
    m_replaying = false;
    if (!done)
        return std::nullopt;
    followUndoneBreaks();
    emit UndoRedoChanged();
    return before;
}

std::optional<TextModel::Selection> TextModel::Redo()
{
    int caret = 0;
    m_replaying = true;
    const bool done = m_history.Redo([this](int start, int end, const QString &text) { ReplaceRange(start, end, text); },
                                     [this](const std::shared_ptr<const TextChange> &change, bool inverse) { applyChange(change, inverse); },
                                     caret);
    m_replaying = false;
    if (!done)
        return std::nullopt;
    followUndoneBreaks();
    emit UndoRedoChanged();
    return Selection{caret, caret};
}

void TextModel::SetTextInPieces(const std::function<std::optional<QString>()> &next)
{
    m_settingText = true;
    // A text set is a change, even to the same text or from empty to empty.
    m_changePending = true;
    fill(next);
    m_settingText = false;
    m_kept = Kept();
    forgetEdits();
    m_history.Clear();
    // Enter types the kind the text uses most; CR LF when it has none, or on a tie with it.
    const int crlf = m_kinds.Count(CarriageReturnLineFeed), lf = m_kinds.Count(LineFeed), cr = m_kinds.Count(CarriageReturn);
    m_typedBreak = lf > crlf && lf >= cr ? LineBreak::Lf : cr > crlf && cr > lf ? LineBreak::Cr : LineBreak::CrLf;
    emit UndoRedoChanged();
    emit BreaksChanged();
}

void TextModel::fill(const std::function<std::optional<QString>()> &next)
{
    QTextDocument *doc = m_document;
    std::vector<uint8_t> kinds;
    qsizetype count = 0;
    // What the document's own setPlainText does (its undo is off already), but a piece at a
    // time. The box's setPlainText would go over the whole text once more to give it the
    // caret's character format, which here is always the plain one it has.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    doc->clear();
    // A CR ending one piece waits for the next: followed by an LF it is one break. The last
    // piece keeps its own, so that a whole text given as one piece is never copied for it.
    bool carriedReturn = false;
    std::optional<QString> piece = next();
    while (piece) {
        QString text = std::move(*piece);
        piece = next();
        if (carriedReturn)
            text.prepend(QLatin1Char('\r'));
        carriedReturn = piece && text.endsWith(QLatin1Char('\r'));
        if (carriedReturn)
            text.chop(1);
        ForEach(text, [&](int kind) { kinds.push_back(static_cast<uint8_t>(kind)); });
        count += CountCharacters(text);
        cursor.insertText(text);
    }
    kinds.push_back(NoBreak);
    // The blocks are all fresh, so they read as CR LF already: only other kinds are written to
    // them, and a file with CR LF breaks is not walked block by block at all.
    const bool allWide = std::all_of(kinds.begin(), kinds.end() - 1, [](uint8_t kind) { return kind == CarriageReturnLineFeed; });
    if (!allWide) {
        QTextBlock block = doc->begin();
        for (auto kind = kinds.begin(); kind != kinds.end() - 1 && block.isValid(); ++kind, block = block.next()) {
            if (*kind != CarriageReturnLineFeed)
                block.setUserState(*kind);
        }
    }
    if (static_cast<int>(kinds.size()) == doc->blockCount())
        m_kinds.Reset(kinds);
    else
        rebuildKinds();
    // Known before the box tells of the change.
    m_count = count;
    m_countKnown = true;
    cursor.endEditBlock();
}

int TextModel::TypedKind() const
{
    switch (m_typedBreak) {
    case LineBreak::Lf:
        return LineFeed;
    case LineBreak::Cr:
        return CarriageReturn;
    case LineBreak::CrLf:
        break;
    }
    return CarriageReturnLineFeed;
}

QString TextModel::BreakText(LineBreak kind)
{
    switch (kind) {
    case LineBreak::Lf:
        return QStringLiteral("\n");
    case LineBreak::Cr:
        return QStringLiteral("\r");
    case LineBreak::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

std::optional<TextModel::LineBreak> TextModel::Breaks() const
{
    const int crlf = m_kinds.Count(CarriageReturnLineFeed), lf = m_kinds.Count(LineFeed), cr = m_kinds.Count(CarriageReturn);
    if ((crlf > 0) + (lf > 0) + (cr > 0) > 1)
        return std::nullopt;
    if (crlf > 0)
        return LineBreak::CrLf;
    if (lf > 0)
        return LineBreak::Lf;
    if (cr > 0)
        return LineBreak::Cr;
    return m_typedBreak;
}

void TextModel::SetTypedBreak(LineBreak kind)
{
    m_typedBreak = kind;
    emit BreaksChanged();
}

void TextModel::followUndoneBreaks()
{
    // Undoing a conversion gives the text its old kind back, and Enter types that kind again.
    const std::optional<LineBreak> breaks = Breaks();
    if (breaks && m_kinds.Count(CarriageReturnLineFeed) + m_kinds.Count(LineFeed) + m_kinds.Count(CarriageReturn) > 0)
        m_typedBreak = *breaks;
    emit BreaksChanged();
}

QString TextModel::WithTypedBreaks(const QString &text) const
{
    const QString typed = BreakText(m_typedBreak);
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += typed;
        } else {
            out += c;
        }
    }
    return out;
}

void TextModel::rebuildKinds()
{
    // Blocks read afresh: the count is taken afresh when next asked for.
    m_countKnown = false;
    std::vector<uint8_t> kinds;
    kinds.reserve(static_cast<size_t>(m_document->blockCount()));
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        kinds.push_back(static_cast<uint8_t>(kindOf(block)));
    m_kinds.Reset(kinds);
}

int TextModel::blockModelStart(const QTextBlock &block) const
{
    return block.position() + m_kinds.WideBefore(block.blockNumber());
}

QString TextModel::buildText() const
{
    // The raw text has one paragraph separator between blocks; copying it in runs between the
    // separators is far cheaper than asking every block for its text. The runs move up in place,
    // from the last to the first, each by the CR LFs before it: no second copy of the text.
    QString out = m_document->toRawText();
    const qsizetype rawSize = out.size();
    out.resize(rawSize + m_kinds.Wide());
    QChar *d = out.data();
    qsizetype read = rawSize;     // [i + 1, read) is the run after the separator at i
    qsizetype write = out.size(); // where that run ends once moved
    int line = m_kinds.Size() - 1;
    for (qsizetype i = rawSize; i-- > 0 && line > 0;) {
        if (d[i] != QChar(QChar::ParagraphSeparator))
            continue;
        const qsizetype run = read - (i + 1);
        write -= run;
        std::memmove(d + write, d + i + 1, static_cast<size_t>(run) * sizeof(QChar));
        const int kind = m_kinds.At(--line);
        if (kind == CarriageReturnLineFeed) {
            d[--write] = QLatin1Char('\n');
            d[--write] = QLatin1Char('\r');
        } else {
            d[--write] = Character(kind);
        }
        read = i;
    }
    // What is left, the first line, stands where it was unless the kinds were not all found.
    if (write > read) {
        std::memmove(d + write - read, d, static_cast<size_t>(read) * sizeof(QChar));
        out.remove(0, write - read);
    }
    return out;
}

QString TextModel::Range(int docStart, int docEnd) const
{
    if (docEnd <= docStart)
        return QString();
    const QString selected = documentText(docStart, docEnd);
    int block = m_document->findBlock(docStart).blockNumber();
    QString out;
    out.reserve(selected.size() + 16);
    for (const QChar ch : selected) {
        if (ch == QChar(QChar::ParagraphSeparator))
            Append(out, m_kinds.At(block++));
        else
            out += ch;
    }
    return out;
}

void TextModel::journal(const Edit &edit)
{
    if (!m_journal.Add(edit))
        dropText();
    // A whole text older than every edit kept is of no more use.
    if (m_hasText && m_textRevision != m_revision && !m_journal.Reaches(m_textRevision))
        dropText();
}

void TextModel::forgetEdits()
{
    m_journal.Clear();
    dropText();
}

void TextModel::dropText() const
{
    m_text = QString();
    m_hasText = false;
}

QString TextModel::Text() const
{
    if (m_hasText && !FollowEdits(m_text, m_textRevision))
        dropText();
    if (!m_hasText) {
        m_text = buildText();
        m_hasText = true;
    }
    m_textRevision = m_revision;
    m_textIdle->start();
    return m_text;
}

int TextModel::TextLength() const
{
    return m_document->characterCount() - 1 + m_kinds.Wide();
}

int TextModel::ToModelPosition(int documentPosition) const
{
    const QTextBlock block = m_document->findBlock(std::max(0, documentPosition));
    if (!block.isValid())
        return TextLength();
    const int offset = std::min(documentPosition - block.position(), block.length() - 1);
    return blockModelStart(block) + offset;
}

int TextModel::ToDocumentPosition(int modelPosition, bool roundUp) const
{
    const QTextDocument *doc = m_document;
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

int TextModel::LineCount() const
{
    return m_document->blockCount();
}

int TextModel::LineOfPosition(int position) const
{
    return m_document->findBlock(ToDocumentPosition(position)).blockNumber() + 1;
}

int TextModel::LineStart(int line) const
{
    const QTextBlock block = m_document->findBlockByNumber(std::clamp(line, 1, LineCount()) - 1);
    return ToModelPosition(block.position());
}

void TextModel::Keep(int docStart, int docEnd)
{
    const int length = m_document->characterCount() - 1;
    docStart = std::clamp(docStart, 0, length);
    docEnd = std::clamp(docEnd, docStart, length);
    m_kept.valid = true;
    m_kept.start = docStart;
    m_kept.text = documentText(docStart, docEnd);
}

void TextModel::KeepAround(int docStart, int docEnd)
{
    // What a key, an input method or a context menu entry removes lies in the selection or
    // next to the caret: at most the line before or after it.
    QTextBlock from = m_document->findBlock(docStart);
    QTextBlock to = m_document->findBlock(docEnd);
    if (from.previous().isValid())
        from = from.previous();
    if (to.next().isValid())
        to = to.next();
    Keep(from.position(), to.position() + to.length() - 1);
}

void TextModel::KeepNothing()
{
    m_kept = Kept();
}

QString TextModel::documentText(int docStart, int docEnd) const
{
    // Read from the blocks, as a cursor's selected text would give it. A cursor placed at both
    // ends would also lay out and shape both lines to find its x, and this runs at every key.
    QString out;
    if (docEnd <= docStart)
        return out;
    out.reserve(docEnd - docStart);
    for (QTextBlock block = m_document->findBlock(docStart); block.isValid() && block.position() < docEnd;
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

qsizetype TextModel::CountCharacters(QStringView text)
{
    // Counted a code unit at a time, so that counts of stretches add up: a low surrogate is the
    // second half of a character counted already.
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += !(u == u'\r' || u == u'\n' || u == char16_t(QChar::ParagraphSeparator) || (u >= 0xDC00 && u <= 0xDFFF));
    }
    return n;
}

qsizetype TextModel::CharacterCount() const
{
    if (!m_countKnown) {
        m_count = CountCharacters(Text());
        m_countKnown = true;
    }
    return m_count;
}
