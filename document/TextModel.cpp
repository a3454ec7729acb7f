#include "document/TextModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

LineBreak TextModel::kindOf(const QTextBlock &block)
{
    if (!block.next().isValid())
        return LineBreak::None;
    const int state = block.userState();
    return state > 0 && state <= int(LineBreak::FrameEnd) ? static_cast<LineBreak>(state) : LineBreak::CrLf;
}

TextModel::TextModel(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_kinds(uint8_t(LineBreak::CrLf))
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
    const int crlf = count(LineBreak::CrLf), lf = count(LineBreak::Lf), cr = count(LineBreak::Cr);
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
        LineBreaks::ForEach(text, [&](LineBreak kind) { kinds.push_back(static_cast<uint8_t>(kind)); });
        count += CountCharacters(text);
        cursor.insertText(text);
    }
    kinds.push_back(uint8_t(LineBreak::None));
    // The blocks are all fresh, so they read as CR LF already: only other kinds are written to
    // them, and a file with CR LF breaks is not walked block by block at all.
    const bool allWide = std::all_of(kinds.begin(), kinds.end() - 1, [](uint8_t kind) { return kind == uint8_t(LineBreak::CrLf); });
    if (!allWide) {
        QTextBlock block = doc->begin();
        for (auto kind = kinds.begin(); kind != kinds.end() - 1 && block.isValid(); ++kind, block = block.next()) {
            if (*kind != uint8_t(LineBreak::CrLf))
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

std::optional<LineBreak> TextModel::Breaks() const
{
    const int crlf = count(LineBreak::CrLf), lf = count(LineBreak::Lf), cr = count(LineBreak::Cr);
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
    if (breaks && count(LineBreak::CrLf) + count(LineBreak::Lf) + count(LineBreak::Cr) > 0)
        m_typedBreak = *breaks;
    emit BreaksChanged();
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
