#include "document/TextModel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

// Positions in Text(), where a CR LF is two, and in the document, where every break is one; and
// the lines they fall on.

int TextModel::blockModelStart(const QTextBlock &block) const
{
    return block.position() + m_kinds.WideBefore(block.blockNumber());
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
