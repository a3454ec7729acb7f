#pragma once

#include "vertical/VerticalLayout.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;
class VerticalGlyphs;

// The vertical pages drawn: where the columns and cells of a page lie, and the drawing of a page
// of a laid-out text with a painter. Lengths are in the painter's units (points on paper).
class VerticalPage {
public:
    // The cells of a page body of the given size for a style and an em (the font's size).
    // 便箋: cells of one em, a gap of three quarters of an em between columns, room for a
    // hanging mark under each column. 原稿用紙: 20 columns of 20 cells filling the body.
    VerticalPage(QSizeF body, qreal em, VerticalLayout::Style style);

    VerticalLayout::Geometry Geometry() const { return m_geometry; }
    VerticalLayout::Style Style() const { return m_style; }
    qreal Cell() const { return m_cell; }
    // The box of the cell at `cell` (in cells from the top) of column `column` (0 the rightmost).
    QRectF CellBox(int column, double cell, double extent = 1) const;

    // What was drawn for one character: for reading a page back.
    struct Drawn {
        int index = 0;       // into the text
        QRectF box;          // the cell it was drawn in
        int quarterTurns = 0; // 1: turned a quarter clockwise
        bool verticalGlyph = false; // the font's vertical glyph, or a vertical form
        bool upperRight = false;    // moved into the upper right of its cell
    };

    // Draws page `page` of the layout, with its body at `origin`; records what it drew in
    // `drawn` when given. With keepText (pages that keep their text, as a PDF does), a vertical
    // glyph that stands for no character is drawn as the character's vertical form, or as the
    // character itself turned or moved, so that the text can be read back from the page.
    void Paint(QPainter &painter, QPointF origin, const QString &text, const VerticalLayout &layout, int page,
               const QFont &font, VerticalGlyphs &glyphs, QList<Drawn> *drawn = nullptr, bool keepText = false) const;

private:
    VerticalLayout::Style m_style;
    VerticalLayout::Geometry m_geometry;
    QSizeF m_body;
    qreal m_cell = 10;
    qreal m_pitch = 17.5;
    qreal m_left = 0; // where the leftmost column of the grid starts
    qreal m_top = 0;
};
