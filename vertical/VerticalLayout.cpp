#include "vertical/VerticalLayout.h"

#include <QChar>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// The two punctuation classes of Japanese typesetting that are set in the corner of the cell and
// may hang below a column: 読点類 (commas) and 句点類 (full stops), each the ideographic mark
// and its full-width twin.
constexpr char16_t kCommas[] = {0x3001, 0xFF0C};
constexpr char16_t kFullStops[] = {0x3002, 0xFF0E};

// An ideograph, for asking the line breaker what may stand next to a character.
constexpr char16_t kIdeograph = 0x6C34;

bool lineBreakBetween(char32_t before, char32_t after)
{
    QString pair = QString::fromUcs4(&before, 1);
    const int at = int(pair.size());
    pair += QString::fromUcs4(&after, 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, pair);
    if (!finder.isValid())
        return true;
    finder.setPosition(at);
    return finder.isAtBoundary();
}

enum Flag : quint16 {
    Known = 1,
    NoStart = 2,
    NoEnd = 4,
    Small = 8,
    Turned = 16,
    Narrow = 32,
};

// The vertical presentation forms and what they stand for, read from their decompositions.
struct VerticalForms {
    QHash<char32_t, char32_t> toForm;
    QHash<char32_t, char32_t> fromForm;
    VerticalForms()
    {
        auto scan = [this](char32_t first, char32_t last) {
            for (char32_t c = first; c <= last; ++c) {
                if (QChar::decompositionTag(c) != QChar::Vertical)
                    continue;
                const QString d = QChar::decomposition(c);
                const QList<uint> ucs = d.toUcs4();
                if (ucs.size() != 1)
                    continue;
                fromForm.insert(c, ucs.front());
                if (!toForm.contains(ucs.front()))
                    toForm.insert(ucs.front(), c);
            }
        };
        scan(0xFE10, 0xFE19);
        scan(0xFE30, 0xFE4F);
    }
};

const VerticalForms &verticalForms()
{
    static const VerticalForms forms;
    return forms;
}

// Narrow characters: those a full-width character stands wide for.
const QHash<char32_t, bool> &narrowSet()
{
    static const QHash<char32_t, bool> set = [] {
        QHash<char32_t, bool> s;
        for (char32_t c = 0xFF01; c <= 0xFFEE; ++c) {
            if (QChar::decompositionTag(c) != QChar::Wide)
                continue;
            const QList<uint> ucs = QChar::decomposition(c).toUcs4();
            if (ucs.size() == 1)
                s.insert(ucs.front(), true);
        }
        return s;
    }();
    return set;
}

quint16 flagsOf(char32_t c)
{
    thread_local QHash<char32_t, quint16> cache;
    const auto found = cache.constFind(c);
    if (found != cache.constEnd())
        return *found;
    quint16 f = Known;
    if (!lineBreakBetween(kIdeograph, c))
        f |= NoStart;
    if (!lineBreakBetween(c, kIdeograph))
        f |= NoEnd;
    const QChar::Category category = QChar::category(c);
    const QChar::Script script = QChar::script(c);
    if ((script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
        && category == QChar::Letter_Other && (f & NoStart))
        f |= Small;
    const bool wide = QChar::decompositionTag(c) == QChar::Wide;
    if ((!narrowSet().contains(c) && VerticalChars::VerticalForm(c))
        || (category == QChar::Punctuation_Dash && c >= 0x2000)
        || ((category == QChar::Punctuation_Open || category == QChar::Punctuation_Close) && c >= 0x3000)
        || (category == QChar::Symbol_Math && wide)
        || (category == QChar::Letter_Modifier && script == QChar::Script_Common && c >= 0x3000))
        f |= Turned;
    if (narrowSet().contains(c))
        f |= Narrow;
    cache.insert(c, f);
    return f;
}

bool isBreak(QChar q)
{
    const char16_t c = q.unicode();
    return c == u'\n' || c == u'\r' || c == 0x2029;
}

} // namespace

namespace VerticalChars {

bool IsComma(char32_t c)
{
    return std::find(std::begin(kCommas), std::end(kCommas), c) != std::end(kCommas);
}

bool IsFullStop(char32_t c)
{
    return std::find(std::begin(kFullStops), std::end(kFullStops), c) != std::end(kFullStops);
}

bool IsSmallKana(char32_t c) { return flagsOf(c) & Small; }
bool NoColumnStart(char32_t c) { return flagsOf(c) & NoStart; }
bool NoColumnEnd(char32_t c) { return flagsOf(c) & NoEnd; }
bool IsTurned(char32_t c) { return flagsOf(c) & Turned; }
bool IsNarrow(char32_t c) { return flagsOf(c) & Narrow; }

char32_t VerticalForm(char32_t c)
{
    const char32_t form = verticalForms().toForm.value(c, 0);
    if (form || QChar::decompositionTag(c) != QChar::Wide)
        return form;
    // A full-width character has the form of what it stands wide for: （ that of (.
    const QList<uint> ucs = QChar::decomposition(c).toUcs4();
    return ucs.size() == 1 ? verticalForms().toForm.value(ucs.front(), 0) : 0;
}

char32_t FromVerticalForm(char32_t c)
{
    return verticalForms().fromForm.value(c, c);
}

} // namespace VerticalChars

namespace {

using Turn = VerticalLayout::Turn;

// A piece of a line that is set as one: a character, or two set across the column.
struct Unit {
    int index = 0;
    int size = 1;       // UTF-16 units, of both characters for a pair
    int split = 0;      // for a pair: where the second starts
    double extent = 1;  // in cells; a tab's depends on where it falls
    Turn turn = Turn::Upright;
    bool tab = false;
    bool noStart = false;
    bool noEnd = false;
    bool hangs = false;
};

double extentAt(const Unit &u, double at, double cells)
{
    if (!u.tab)
        return u.extent;
    const double next = (std::floor(at / 4 + 1e-9) + 1) * 4;
    return std::max(0.0, std::min(next, cells) - at);
}

} // namespace

VerticalLayout::VerticalLayout(const QString &text, Style style, Geometry geometry)
    : m_text(text)
    , m_style(style)
    , m_geometry(geometry)
{
    m_geometry.cellsPerColumn = std::max(1, m_geometry.cellsPerColumn);
    m_geometry.columnsPerPage = std::max(1, m_geometry.columnsPerPage);
    qint64 column = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBreak(text[i]))
            continue;
        // After the last break there is no line, only the end of the text.
        if (i == text.size() && start == i && i > 0)
            break;
        const Line line{int(start), int(i - start), column};
        column += layLine(QStringView(text).mid(start, i - start), int(start), nullptr);
        m_lines.push_back(line);
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_pages = int(std::max<qint64>(1, (column + m_geometry.columnsPerPage - 1) / m_geometry.columnsPerPage));
}

void VerticalLayout::placeLine(const Line &line, std::vector<Placed> &out, int onlyPage) const
{
    std::vector<Placed> placed;
    layLine(QStringView(m_text).mid(line.offset, line.length), line.offset, &placed);
    for (Placed &p : placed) {
        const qint64 column = line.firstColumn + p.column;
        p.page = int(column / m_geometry.columnsPerPage);
        p.column = int(column % m_geometry.columnsPerPage);
        if (onlyPage < 0 || p.page == onlyPage)
            out.push_back(p);
    }
}

std::vector<VerticalLayout::Placed> VerticalLayout::Page(int page) const
{
    std::vector<Placed> out;
    const qint64 first = qint64(page) * m_geometry.columnsPerPage;
    const qint64 last = first + m_geometry.columnsPerPage;
    // The last line that starts at or before the page's first column, then each that starts on it.
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), first,
                               [](qint64 column, const Line &line) { return column < line.firstColumn; });
    if (it != m_lines.begin())
        --it;
    for (; it != m_lines.end() && it->firstColumn < last; ++it)
        placeLine(*it, out, page);
    return out;
}

std::vector<VerticalLayout::Placed> VerticalLayout::Characters() const
{
    std::vector<Placed> out;
    for (const Line &line : m_lines)
        placeLine(line, out, -1);
    return out;
}

int VerticalLayout::layLine(QStringView line, int offset, std::vector<Placed> *out) const
{
    const bool grid = m_style == Style::Manuscript;
    const double cells = m_geometry.cellsPerColumn;
    // No character takes more than a cell, so a line of no more characters than a column has
    // cells fits in one: only where its characters go needs working out.
    if (!out && line.size() <= m_geometry.cellsPerColumn)
        return 1;

    // The characters as units.
    std::vector<Unit> units;
    units.reserve(size_t(line.size()));
    const QList<uint> ucs = line.toUcs4();
    std::vector<int> at(ucs.size() + 1);
    for (qsizetype i = 0, p = 0; i < ucs.size(); ++i) {
        at[size_t(i)] = int(p);
        p += ucs[i] > 0xFFFF ? 2 : 1;
        at[size_t(i) + 1] = int(p);
    }
    for (qsizetype i = 0; i < ucs.size();) {
        const char32_t c = ucs[i];
        Unit u;
        u.index = offset + at[size_t(i)];
        u.size = at[size_t(i) + 1] - at[size_t(i)];
        if (flagsOf(c) & Narrow) {
            // A run of half-width characters: one or two letters or digits across the column,
            // anything longer turned a quarter.
            qsizetype end = i;
            bool alnum = true;
            while (end < ucs.size() && VerticalChars::IsNarrow(ucs[end])) {
                alnum = alnum && QChar::isLetterOrNumber(ucs[end]);
                ++end;
            }
            if (alnum && end - i <= 2) {
                u.turn = Turn::Across;
                u.size = at[size_t(end)] - at[size_t(i)];
                u.split = end - i == 2 ? at[size_t(i) + 1] - at[size_t(i)] : 0;
                u.noStart = VerticalChars::NoColumnStart(c);
                u.noEnd = VerticalChars::NoColumnEnd(ucs[end - 1]);
                units.push_back(u);
            } else {
                for (qsizetype k = i; k < end; ++k) {
                    Unit s;
                    s.index = offset + at[size_t(k)];
                    s.size = at[size_t(k) + 1] - at[size_t(k)];
                    s.turn = grid ? Turn::Upright : Turn::Sideways;
                    s.extent = grid ? 1 : 0.5;
                    // Inside a run the words keep together as the line breaker keeps them.
                    s.noStart = k > i && !lineBreakBetween(ucs[k - 1], ucs[k]);
                    s.noEnd = k + 1 < end && !lineBreakBetween(ucs[k], ucs[k + 1]);
                    units.push_back(s);
                }
            }
            i = end;
            continue;
        }
        const quint16 f = flagsOf(c);
        u.tab = c == u'\t' && !grid;
        u.noStart = f & NoStart;
        u.noEnd = f & NoEnd;
        u.hangs = VerticalChars::Hangs(c);
        if (u.hangs || (f & Small))
            u.turn = Turn::Corner;
        else if (f & Turned)
            u.turn = Turn::Turned;
        units.push_back(u);
        ++i;
    }

    int column = 0;
    auto place = [out, &column](const Unit &u, double cell, double extent, bool hanging) {
        if (!out)
            return;
        Placed p;
        p.column = column;
        p.cell = cell;
        p.extent = extent;
        p.turn = u.turn;
        p.hanging = hanging;
        p.index = u.index;
        p.size = u.split ? u.split : u.size;
        if (u.turn == Turn::Across) {
            p.acrossCount = u.split ? 2 : 1;
            out->push_back(p);
            if (u.split) {
                p.index = u.index + u.split;
                p.size = u.size - u.split;
                p.acrossIndex = 1;
                out->push_back(p);
            }
            return;
        }
        out->push_back(p);
    };

    const size_t n = units.size();
    size_t i = 0;
    while (i < n) {
        double pos = 0;
        size_t j = i;
        while (j < n) {
            const double e = extentAt(units[j], pos, cells);
            if (pos + e > cells + 1e-9)
                break;
            pos += e;
            ++j;
        }
        if (j == i)
            j = i + 1; // wider than a column: it stands alone
        size_t end = j;
        bool hang = false;
        if (j < n) {
            if (units[j].hangs && (j + 1 == n || !units[j + 1].noStart)) {
                // ぶら下げ: the comma or stop goes below the last cell instead of starting a column.
                hang = true;
            } else {
                size_t k = j;
                while (k > i + 1 && (units[k].noStart || units[k - 1].noEnd))
                    --k;
                if (!(units[k].noStart || units[k - 1].noEnd))
                    end = k;
                // Otherwise the text does not allow it: the column breaks where it is full.
            }
        }
        pos = 0;
        for (size_t k = i; k < end; ++k) {
            const double e = extentAt(units[k], pos, cells);
            place(units[k], pos, e, false);
            pos += e;
        }
        if (hang) {
            place(units[end], cells, 1, true);
            ++end;
        }
        i = end;
        if (i < n)
            ++column;
    }
    return column + 1;
}
