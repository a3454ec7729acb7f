#include "document/TextModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

// Recording edits from the document's changes: whoever changes the document (a key, an input
// method, a drop, Replace), the model finds the kinds of the breaks it leaves, what went and
// what came, and keeps the edit for the copies that follow and for undo.

using LineBreaks::Append;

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
    std::vector<LineBreak> oldKinds; // kind of each break of the old stretch
    int wideRemoved = 0;
    for (int k = 0; k < removedBreaks; ++k) {
        oldKinds.push_back(kindAt(firstNumber + k));
        wideRemoved += oldKinds.back() == LineBreak::CrLf ? 1 : 0;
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
    std::vector<LineBreak> newKinds;
    newKinds.reserve(static_cast<size_t>(addedBreaks) + 1);
    size_t given = 0;
    size_t typed = 0;
    for (int j = 0; j < n; ++j) {
        const QChar c = newDoc[j];
        if (c != QChar(QChar::ParagraphSeparator)) {
            inserted += c;
            continue;
        }
        LineBreak kind = m_typedBreak;
        if (m_pendingKinds) {
            kind = given < m_pendingKinds->size() ? (*m_pendingKinds)[given++] : m_typedBreak;
        } else if (j < prefix) {
            // The same break counted from the start of the old stretch, or from its end.
            kind = oldKinds[newKinds.size()];
        } else if (j >= n - suffix) {
            kind = oldKinds[static_cast<size_t>(removedBreaks - (addedBreaks - static_cast<int>(newKinds.size())))];
        } else if (m_typedKinds && typed < m_typedKinds->size()) {
            kind = (*m_typedKinds)[typed++];
        }
        Append(inserted, kind);
        newKinds.push_back(kind);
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
    const std::vector<LineBreak> &addedKinds = *m_pendingKinds;
    const int firstNumber = first.blockNumber();
    const int addedBreaks = static_cast<int>(addedKinds.size());
    const int removedBreaks = addedBreaks + m_kinds.Size() - m_document->blockCount();
    if (!accountedFor(firstNumber, removedBreaks))
        return;
    std::vector<LineBreak> newKinds;
    newKinds.reserve(addedKinds.size() + 1);
    newKinds.assign(addedKinds.begin(), addedKinds.end());
    setKinds(first, removedBreaks, std::move(newKinds));
    noteSplitBreaks(firstNumber - 1, firstNumber + addedBreaks);
    // The copy kept for a key is of no use after this; the next change keeps its own.
    m_kept = Kept();
    finishChange(m_knownBefore, known.change, known.inverse, false);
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

void TextModel::setKinds(const QTextBlock &first, int removedBreaks, std::vector<LineBreak> kinds)
{
    const int firstNumber = first.blockNumber();
    // The block the change ends in keeps the break that ended the old block it ran into.
    kinds.push_back(kindAt(firstNumber + removedBreaks));
    QTextBlock block = first;
    for (auto kind = kinds.begin(); kind != kinds.end() && block.isValid(); ++kind, block = block.next())
        block.setUserState(int(*kind));
    std::vector<uint8_t> stored;
    stored.reserve(kinds.size());
    for (const LineBreak kind : kinds)
        stored.push_back(static_cast<uint8_t>(kind));
    m_kinds.Replace(firstNumber, removedBreaks + 1, stored);
}

void TextModel::noteSplitBreaks(int from, int to)
{
    from = std::max(0, from);
    to = std::min(to, m_kinds.Size() - 2);
    for (int i = from; i <= to; ++i) {
        if (kindAt(i) != LineBreak::Cr || kindAt(i + 1) != LineBreak::Lf)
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
    joined.setUserState(int(LineBreak::CrLf));
    m_kinds.Replace(number, 2, {uint8_t(LineBreak::CrLf)});
    if (m_kept.valid) {
        if (position < m_kept.start)
            --m_kept.start;
        else if (position < m_kept.start + static_cast<int>(m_kept.text.size()))
            m_kept.text.remove(position - m_kept.start, 1);
    }
}

void TextModel::Replace(QTextCursor &cursor, const QString &text)
{
    Keep(cursor.selectionStart(), cursor.selectionEnd());
    m_pendingKinds = LineBreaks::Of(text);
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
