#pragma once

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <memory>

struct hb_font_t;

// The glyphs of a font as it sets them in a vertical column: the font's own vertical glyphs
// (its OpenType vert and vrt2 substitutions, asked of HarfBuzz on the very font file the toolkit
// draws from), else its glyph for the Unicode vertical form of the character, else the glyph
// it has for the character as it stands.
class VerticalGlyphs {
public:
    // The font as the toolkit picks it for Japanese text, its em pixelSize large.
    VerticalGlyphs(const QFont &font, qreal pixelSize);
    ~VerticalGlyphs();
    VerticalGlyphs(const VerticalGlyphs &) = delete;
    VerticalGlyphs &operator=(const VerticalGlyphs &) = delete;

    bool IsValid() const { return m_raw.isValid(); }
    const QRawFont &Raw() const { return m_raw; }
    qreal Em() const { return m_em; }
    // Where the baseline lies above the bottom of the ideographic em box, in pixels.
    qreal EmBoxDescent() const { return m_emBoxDescent; }

    struct Glyph {
        quint32 index = 0;      // 0: the font has none
        bool vertical = false;  // the glyph is made for vertical setting already
        qreal advance = 0;      // horizontal, in pixels
        // Whether index is the font's own vertical glyph, which no character stands for; the
        // glyph of the character itself and of its vertical form (0: none) are then these.
        bool substituted = false;
        quint32 plain = 0;
        qreal plainAdvance = 0;
        quint32 form = 0;
        qreal formAdvance = 0;
    };
    // The glyph to set c with in a column.
    Glyph For(char32_t c);

private:
    quint32 horizontalIndex(char32_t c) const;
    quint32 substituted(char32_t c) const;

    QRawFont m_raw;
    qreal m_em = 0;
    qreal m_emBoxDescent = 0;
    hb_font_t *m_font = nullptr;
    QHash<char32_t, Glyph> m_cache;
};
