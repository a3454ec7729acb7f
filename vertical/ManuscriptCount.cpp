/*
 * Counts how many 20-cell lines of manuscript paper a text fills, and keeps that count current for
 * a live document. LinesOf fills cells one character at a time, and LinesOfText splits a string at
 * its breaks and sums LinesOf over the lines. ManuscriptCounter keeps one count per document block
 * in m_lines, with their sum in m_total. On each contentsChange it recounts only the blocks the
 * change touches, and it falls back to countAll when the change cannot be matched to the stored
 * blocks.
 */
#include "vertical/ManuscriptCount.h"

#include "vertical/VerticalLayout.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace ManuscriptPaper {

int LinesOf(QStringView line)
{
    int lines = 1;
    int cells = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        // A surrogate pair is one character and takes one cell.
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        }
        if (cells == kCells && VerticalChars::Hangs(c)) {
            // ぶら下げ: written in the last cell with the character before it.
            ++cells;
            continue;
        }
        if (cells >= kCells) {
            ++lines;
            cells = 0;
        }
        ++cells;
    }
    return lines;
}

qint64 LinesOfText(QStringView text)
{
    qint64 lines = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r' && c != 0x2029)
            continue;
        lines += LinesOf(text.mid(start, i - start));
        // CR LF counts as one break.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text that ends in a break adds no empty last line, and an empty text counts 0.
    if (start < text.size())
        lines += LinesOf(text.mid(start));
    return lines;
}

QString Text(qint64 lines)
{
    // For example, 252 lines gives 12 sheets and 12 lines.
    return QStringLiteral("原稿用紙 %1 枚 %2 行").arg(lines / kLinesPerSheet).arg(lines % kLinesPerSheet);
}

} // namespace ManuscriptPaper

ManuscriptCounter *ManuscriptCounter::Of(QTextDocument *document)
{
    // The counter is a direct child of the document, so repeated calls share one counter, and the
    // document owns it.
    if (auto *found = document->findChild<ManuscriptCounter *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new ManuscriptCounter(document);
}

ManuscriptCounter::ManuscriptCounter(QTextDocument *document)
    : QObject(document)
    , m_document(document)
{
    countAll();
    connect(document, &QTextDocument::contentsChange, this, &ManuscriptCounter::onContentsChange);
}

qint64 ManuscriptCounter::Lines() const
{
    // The last line, when empty, is only where the text ends.
    const bool lastEmpty = !m_lines.empty() && m_document->lastBlock().length() <= 1;
    return m_total - (lastEmpty ? 1 : 0);
}

void ManuscriptCounter::countAll()
{
    ++m_wholeCounts;
    m_lines.clear();
    m_lines.reserve(size_t(m_document->blockCount()));
    m_total = 0;
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next()) {
        m_lines.push_back(ManuscriptPaper::LinesOf(b.text()));
        m_total += m_lines.back();
    }
}

void ManuscriptCounter::onContentsChange(int position, int /*removed*/, int added)
{
    const int blocks = m_document->blockCount();
    const QTextBlock first = m_document->findBlock(position);
    // A change reaching the end is clamped to the last character position the document has.
    const int end = std::min(position + added, m_document->characterCount() - 1);
    const QTextBlock last = m_document->findBlock(std::max(position, end));
    if (!first.isValid() || !last.isValid()) {
        countAll();
        return;
    }
    const int firstNumber = first.blockNumber();
    const int changedNow = last.blockNumber() - firstNumber + 1;
    // The blocks the change replaced: those it touches now, less the ones it added.
    const int changedBefore = changedNow - (blocks - int(m_lines.size()));
    // The stored counts cannot be lined up with the change here, so everything is counted again.
    if (changedBefore < 1 || firstNumber + changedBefore > int(m_lines.size())) {
        countAll();
        return;
    }
    const auto from = m_lines.begin() + firstNumber;
    for (auto it = from; it != from + changedBefore; ++it)
        m_total -= *it;
    std::vector<int> now;
    now.reserve(size_t(changedNow));
    for (QTextBlock b = first;; b = b.next()) {
        now.push_back(ManuscriptPaper::LinesOf(b.text()));
        m_total += now.back();
        if (b == last)
            break;
    }
    // If the number of blocks is unchanged, the counts are overwritten in place. Otherwise the old
    // run is erased and the new one inserted at the same block number.
    if (changedBefore == changedNow) {
        std::copy(now.begin(), now.end(), from);
    } else {
        m_lines.erase(from, from + changedBefore);
        m_lines.insert(m_lines.begin() + firstNumber, now.begin(), now.end());
    }
}
