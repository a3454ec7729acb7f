#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// How a character is set in a vertical column. Everything here is worked out from the toolkit's
// Unicode data (categories, scripts, decompositions, line-break opportunities) and the few named
// punctuation classes of Japanese typesetting, so no table of characters is kept by hand.
namespace VerticalChars {

// 、and its full-width comma: set in the upper right of the cell, may hang below a column.
bool IsComma(char32_t c);
// 。and its full-width full stop: as the commas.
bool IsFullStop(char32_t c);
inline bool Hangs(char32_t c) { return IsComma(c) || IsFullStop(c); }
// ぁぃぅ…っゃゅょゎ, their katakana, ヵヶ: set in the upper right of the cell.
bool IsSmallKana(char32_t c);
// A column must not start with it (closing brackets, 、。, ー, small kana, iteration marks).
bool NoColumnStart(char32_t c);
// A column must not end with it (opening brackets).
bool NoColumnEnd(char32_t c);
// Brackets, dashes, the long vowel mark, wave dash, ellipses, the equals sign: drawn turned
// (the font's vertical glyph, a vertical form or a quarter turn).
bool IsTurned(char32_t c);
// A half-width (narrow) character: ASCII and Latin that has a full-width twin.
bool IsNarrow(char32_t c);
// The Unicode vertical presentation form of c (U+FE10–U+FE19, U+FE30–U+FE4F), 0 when none.
char32_t VerticalForm(char32_t c);
// The character a vertical presentation form stands for, or c itself.
char32_t FromVerticalForm(char32_t c);

} // namespace VerticalChars

// A text laid out in vertical columns read from right to left, on pages.
class VerticalLayout {
public:
    enum class Style {
        Letter,     // 便箋: the text's lines kept, a long line going on in the next column
        Manuscript, // 原稿用紙: a 20 x 20 grid, one character a cell
    };
    // How a character is set in its cell.
    enum class Turn {
        Upright,  // as it is
        Corner,   // in the upper right of the cell: 、。 and small kana
        Turned,   // the vertical glyph (brackets, ー, …)
        Sideways, // a quarter turn clockwise: a longer run of half-width characters
        Across,   // 縦中横: one or two half-width characters across the column in one cell
    };
    struct Geometry {
        int cellsPerColumn = 20;
        int columnsPerPage = 20;
    };
    struct Placed {
        int index = 0;     // where the character starts in the text (UTF-16)
        int size = 1;      // its UTF-16 units
        int page = 0;
        int column = 0;    // on its page, 0 the rightmost
        double cell = 0;   // from the top of the column, in cells
        double extent = 1; // along the column, in cells
        Turn turn = Turn::Upright;
        bool hanging = false; // set below the last cell of its column
        // For Across: where it sits across the cell (0 the left), of how many.
        int acrossIndex = 0;
        int acrossCount = 1;
    };

    static Geometry ManuscriptGeometry() { return Geometry{20, 20}; }

    // Lays the text out; line breaks (CR LF, LF, CR, U+2029) start a new column, but a break at
    // the very end starts none. Only where each line's columns begin is kept: a page's
    // characters are placed when the page is asked for, so a long text costs little memory.
    VerticalLayout(const QString &text, Style style, Geometry geometry);

    int PageCount() const { return m_pages; }
    Style StyleUsed() const { return m_style; }
    const Geometry &GeometryUsed() const { return m_geometry; }
    const QString &Text() const { return m_text; }

    // The characters of one page, in the order of the text.
    std::vector<Placed> Page(int page) const;
    // The characters of every page; for a short text.
    std::vector<Placed> Characters() const;

private:
    struct Line {
        int offset = 0;
        int length = 0;
        qint64 firstColumn = 0; // counted from the first column of the first page
    };
    // Lays one line out, its columns counted from 0, into out when given; gives its columns.
    int layLine(QStringView line, int offset, std::vector<Placed> *out) const;
    // Puts a line's characters on their pages.
    void placeLine(const Line &line, std::vector<Placed> &out, int onlyPage) const;

    QString m_text;
    Style m_style;
    Geometry m_geometry;
    std::vector<Line> m_lines;
    int m_pages = 1;
};
