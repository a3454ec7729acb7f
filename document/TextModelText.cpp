#include "document/TextModel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstring>

// The whole text: put together from the document's blocks when asked for, kept and followed
// through the edits while it is asked for, let go of when it is not.

using LineBreaks::Append;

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
        const LineBreak kind = kindAt(--line);
        if (kind == LineBreak::CrLf) {
            d[--write] = QLatin1Char('\n');
            d[--write] = QLatin1Char('\r');
        } else {
            d[--write] = LineBreaks::Character(kind);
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
            Append(out, kindAt(block++));
        else
            out += ch;
    }
    return out;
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
