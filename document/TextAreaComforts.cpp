// The text box's comforts chosen in ｵﾌﾟｼｮﾝ: the margin with line numbers, the current line
// painted faintly and auto indent. Each changes only the view, or what Enter types.
#include "document/TextArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

// The margin beside the text box's viewport; the box paints it, as only the box knows where its
// lines are.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(TextArea &area)
        : QWidget(&area)
        , m_area(area)
    {
        setObjectName(QStringLiteral("LineNumbers"));
        setAccessibleName(QStringLiteral("行番号"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_area.paintLineNumbers(painter, event->rect());
    }

private:
    TextArea &m_area;
};

namespace {

int digits(int number)
{
    int count = 1;
    while (number >= 10) {
        number /= 10;
        ++count;
    }
    return count;
}

} // namespace

void TextArea::SetLineNumbers(bool on)
{
    if (on == LineNumbers())
        return;
    if (!on) {
        delete m_lineNumbers;
        m_lineNumbers = nullptr;
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    m_lineNumbers = new LineNumberArea(*this);
    // The margin goes along with the text: scrolled with it, drawn anew where it is, and as wide
    // as the largest number at the font's size now (zoom changes it).
    connect(this, &QPlainTextEdit::updateRequest, m_lineNumbers, [this](const QRect &rect, int dy) {
        if (m_lineNumbers->width() != lineNumberWidth())
            fitLineNumbers();
        if (dy) {
            m_lineNumbers->scroll(0, dy);
            return;
        }
        // The box asks for its text to be drawn anew at every key; the margin only when the
        // lines shown, or where they stand, are other than when it was last drawn.
        const quint64 look = lineNumbersLook();
        if (look != m_lineNumbersLook) {
            m_lineNumbersLook = look;
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
        }
    });
    connect(this, &QPlainTextEdit::blockCountChanged, m_lineNumbers, [this] { fitLineNumbers(); });
    fitLineNumbers();
    m_lineNumbers->show();
}

quint64 TextArea::lineNumbersLook() const
{
    // The first line shown, where it starts, the height of each line shown and the number of
    // lines, folded together.
    QTextBlock block = firstVisibleBlock();
    quint64 look = static_cast<quint64>(block.blockNumber()) * 1000003u + static_cast<quint64>(qRound(contentOffset().y() * 4));
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int bottom = viewport()->height();
    while (block.isValid() && top <= bottom) {
        const qreal height = block.isVisible() ? blockBoundingRect(block).height() : 0;
        look = look * 31u + static_cast<quint64>(qRound(height * 4)) + 1u;
        top += height;
        block = block.next();
    }
    return (look * 31u + static_cast<quint64>(block.isValid())) * 31u + static_cast<quint64>(document()->blockCount());
}

int TextArea::lineNumberWidth() const
{
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('9'));
    // Half a digit's room either side.
    return digit * (digits(document()->blockCount()) + 1);
}

void TextArea::fitLineNumbers()
{
    if (!m_lineNumbers)
        return;
    const int width = lineNumberWidth();
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);
    const QRect inside = contentsRect();
    m_lineNumbers->setGeometry(inside.left(), inside.top(), width, inside.height());
}

void TextArea::paintLineNumbers(QPainter &painter, const QRect &exposed)
{
    const QPalette colours = palette();
    painter.fillRect(exposed, colours.color(QPalette::Window));
    painter.setPen(colours.color(QPalette::PlaceholderText));
    painter.setFont(font());
    const int height = fontMetrics().height();
    const int right = m_lineNumbers->width() - fontMetrics().horizontalAdvance(QLatin1Char('9')) / 2;
    // A block of the document is a line of the text (a CR LF is one break there); only those
    // shown are visited, and each is numbered at its first row however it wraps.
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= exposed.bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= exposed.top()) {
            painter.drawText(QRect(0, qRound(top), right, height), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

void TextArea::SetCurrentLine(bool on)
{
    if (on == m_currentLine)
        return;
    m_currentLine = on;
    if (on) {
        // Drawn anew when the caret goes to another line.
        m_currentLineWatch = connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            const int line = textCursor().blockNumber();
            if (line != m_litLine) {
                m_litLine = line;
                viewport()->update();
            }
        });
    } else {
        disconnect(m_currentLineWatch);
        m_litLine = -1;
    }
    viewport()->update();
}

void TextArea::paintCurrentLine(QPainter &painter)
{
    const QTextBlock block = textCursor().block();
    if (!block.isValid() || !block.isVisible())
        return;
    const QRectF rows = blockBoundingGeometry(block).translated(contentOffset());
    // Faint, so the text and a selection painted over it read as ever, in light and dark colours.
    QColor faint = palette().color(QPalette::Highlight);
    faint.setAlpha(40);
    painter.fillRect(QRectF(0, rows.top(), viewport()->width(), rows.height()), faint);
}

QString TextArea::indentForEnter(const QKeyEvent *event, const QTextCursor &caret) const
{
    if (!m_autoIndent || isReadOnly() || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return QString();
    const int start = caret.selectionStart();
    const QTextBlock block = document()->findBlock(start);
    const QString text = block.text();
    const int limit = start - block.position();
    // Spaces and tabs only: a full-width space opens a Japanese paragraph and is not indent.
    int n = 0;
    while (n < limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
        ++n;
    return text.left(n);
}

void TextArea::SetTabWidth(int columns)
{
    if (columns == m_tabColumns)
        return;
    if (m_ownTabDistance < 0)
        m_ownTabDistance = tabStopDistance();
    m_tabColumns = columns;
    applyTabWidth();
}

void TextArea::applyTabWidth()
{
    const qreal distance = m_tabColumns ? m_tabColumns * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '))
                                        : m_ownTabDistance;
    if (distance > 0 && !qFuzzyCompare(distance, tabStopDistance()))
        setTabStopDistance(distance);
}
