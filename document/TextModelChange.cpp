#include "document/TextModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

// Applying a change of many pieces (a Replace All, a conversion): piece by piece in the
// document, or by filling the document anew from the changed text, whichever costs less.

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
    std::vector<LineBreak> kinds;
    QTextBlock block = m_document->findBlock(ToDocumentPosition(static_cast<int>(change->Start())));
    int blockStart = blockModelStart(block);
    int blockPosition = block.position(); // asked once: the block's own answer climbs its tree
    int keptFrom = std::numeric_limits<int>::max(); // breaks from here on lie between pieces
    const auto nextStart = [&] {
        return blockStart + block.length() - 1 + (kindOf(block) == LineBreak::CrLf ? 2 : 1);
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
            return b.next().isValid() && position == b.position() + b.length() - 1 && kindOf(b) == LineBreak::Lf;
        };
        if (text.isEmpty() ? lineFeedAt(to) : text.front() == QLatin1Char('\n')) {
            const QTextBlock b = m_document->findBlock(from);
            if (from == b.position() && b.previous().isValid() && kindOf(b.previous()) == LineBreak::Cr) {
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
        LineBreaks::ForEach(text, [&](LineBreak kind) {
            kinds.push_back(kind);
            wide += kind == LineBreak::CrLf ? 1 : 0;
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
