#include "document/TextArea.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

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

} // namespace

TextArea::TextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::onContentsChange);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::Change);
}

void TextArea::invalidate()
{
    ++m_revision;
    // An edit made through setSelText patches the cache itself.
    if (!m_patching)
        m_cacheValid = false;
}

void TextArea::onContentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    invalidate();
    if (m_settingText)
        return;
    // Splitting a block leaves its user state on the first part, but its old break now ends the
    // last part: move it there and give the new breaks their typed kind.
    QTextDocument *doc = document();
    QTextBlock first = doc->findBlock(position);
    QTextBlock last = doc->findBlock(position + added);
    if (!first.isValid() || !last.isValid() || first == last || last.userState() != -1)
        return;
    last.setUserState(first.userState());
    for (QTextBlock b = first; b.isValid() && b != last; b = b.next())
        b.setUserState(CarriageReturnLineFeed);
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
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    applyBreakKinds(0, text, true);
    invalidate();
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
    m_text.reserve(raw.size() + doc->blockCount());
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
    if (!block.isValid())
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
    const int start = SelStart();
    const int end = start + SelLength();
    QTextCursor c = textCursor();
    const int documentStart = ToDocumentPosition(start);
    const int documentEnd = ToDocumentPosition(end, true);
    c.setPosition(documentStart);
    c.setPosition(documentEnd, QTextCursor::KeepAnchor);
    const int firstBlock = document()->findBlock(documentStart).blockNumber();
    // The replaced stretch of the model text, once rounded to whole line breaks.
    const int modelStart = ToModelPosition(documentStart);
    const int modelEnd = ToModelPosition(documentEnd);
    // Frame markers would make blocks that the text's own breaks do not account for.
    m_patching = m_cacheValid && !text.contains(QChar(0xFDD0)) && !text.contains(QChar(0xFDD1));
    const quint64 before = m_revision;
    c.insertText(text);
    applyBreakKinds(firstBlock, text, false);
    if (m_patching) {
        patchCache(modelStart, modelEnd, text);
        if (m_cacheValid)
            m_lastEdit = Edit{before, m_revision, modelStart, modelEnd - modelStart, text};
    }
    m_patching = false;
    setTextCursor(c);
}

void TextArea::patchCache(int modelStart, int modelEnd, const QString &text)
{
    // The edit replaced exactly [modelStart, modelEnd) of the model text with text, breaks
    // included; so a command working through the selection on a long text pays for moving
    // memory, not for rebuilding the whole text from the document.
    m_text.replace(modelStart, modelEnd - modelStart, text);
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

bool TextArea::canInsertFromMimeData(const QMimeData *source) const
{
    // Files dragged from a file manager are documents for the frame to open, not text to insert.
    const QList<QUrl> urls = source->hasUrls() ? source->urls() : QList<QUrl>();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        return false;
    return QPlainTextEdit::canInsertFromMimeData(source);
}
