/*
 * Finds the glyph a font draws each character with in a vertical column. The constructor loads the
 * font as a QRawFont, builds a HarfBuzz font over that same font's tables through referenceTable,
 * and measures the bottom of the ideographic em box. For tries HarfBuzz's vert and vrt2
 * substitution first, then the glyph of the Unicode vertical form, then the plain glyph, and
 * caches the result per character. m_raw must outlive m_font, since HarfBuzz reads tables through
 * a pointer to it.
 */
#include "vertical/VerticalGlyphs.h"

#include "vertical/VerticalLayout.h"

#include <QFontDatabase>

#include <hb-ot.h>
#include <hb.h>

namespace {

// HarfBuzz reads the font's tables from the toolkit's own copy of the font.
hb_blob_t *referenceTable(hb_face_t *, hb_tag_t tag, void *userData)
{
    const auto *raw = static_cast<const QRawFont *>(userData);
    // The tag's four bytes, highest first, become the NUL-terminated table name fontTable takes.
    char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    const QByteArray table = raw->fontTable(name);
    if (table.isEmpty())
        return nullptr;
    // Duplicate mode copies the bytes, because table is a local array freed when this returns.
    return hb_blob_create(table.constData(), static_cast<unsigned>(table.size()), HB_MEMORY_MODE_DUPLICATE,
                          nullptr, nullptr);
}

} // namespace

VerticalGlyphs::VerticalGlyphs(const QFont &font, qreal pixelSize)
    : m_raw(QRawFont::fromFont(font, QFontDatabase::Japanese))
    , m_em(pixelSize)
{
    if (!m_raw.isValid())
        return;
    m_raw.setPixelSize(pixelSize);
    // The face keeps a pointer to m_raw, which lives as long as this object and is not moved.
    hb_face_t *face = hb_face_create_for_tables(referenceTable, &m_raw, nullptr);
    m_font = hb_font_create(face);
    hb_face_destroy(face);
    const int upem = int(hb_face_get_upem(hb_font_get_face(m_font)));
    // With the scale set to units per em, the positions HarfBuzz returns, the baseline among them,
    // are in font units, and they are turned into pixels below.
    hb_font_set_scale(m_font, upem, upem);
    hb_position_t bottom = 0;
    hb_ot_layout_get_baseline_with_fallback(m_font, HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_BOTTOM_OR_LEFT,
                                            HB_DIRECTION_LTR, HB_TAG('h', 'a', 'n', 'i'), HB_TAG('J', 'A', 'N', ' '),
                                            &bottom);
    // For example, upem 1000, bottom -120 and pixelSize 20 give 2.4 pixels. Without units per em,
    // 0.12 em is used.
    m_emBoxDescent = upem > 0 ? -qreal(bottom) * pixelSize / upem : 0.12 * pixelSize;
}

VerticalGlyphs::~VerticalGlyphs()
{
    if (m_font)
        hb_font_destroy(m_font);
}

quint32 VerticalGlyphs::horizontalIndex(char32_t c) const
{
    const QString s = QString::fromUcs4(&c, 1);
    const QList<quint32> indexes = m_raw.glyphIndexesForString(s);
    // The result is 0 when the character does not map to exactly one glyph.
    return indexes.size() == 1 ? indexes.front() : 0;
}

quint32 VerticalGlyphs::substituted(char32_t c) const
{
    if (!m_font)
        return 0;
    hb_buffer_t *buffer = hb_buffer_create();
    const uint32_t text[1] = {uint32_t(c)};
    hb_buffer_add_utf32(buffer, text, 1, 0, 1);
    // Top-to-bottom direction, Han script and Japanese language set up vertical shaping, and vert
    // and vrt2 are also requested by name.
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_feature_t features[2];
    hb_feature_from_string("vert", -1, &features[0]);
    hb_feature_from_string("vrt2", -1, &features[1]);
    hb_shape(m_font, buffer, features, 2);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, codepoint holds a glyph index. Only a one-glyph result is kept.
    const quint32 index = count == 1 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return index;
}

VerticalGlyphs::Glyph VerticalGlyphs::For(char32_t c)
{
    const auto found = m_cache.constFind(c);
    if (found != m_cache.constEnd())
        return *found;
    Glyph g;
    // When the font gives no advance, one em is used.
    auto advanceOf = [this](quint32 index) {
        const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(QList<quint32>{index});
        return advances.isEmpty() ? m_em : advances.front().x();
    };
    if (m_raw.isValid()) {
        g.plain = horizontalIndex(c);
        if (g.plain)
            g.plainAdvance = advanceOf(g.plain);
        if (const char32_t form = VerticalChars::VerticalForm(c)) {
            g.form = horizontalIndex(form);
            if (g.form)
                g.formAdvance = advanceOf(g.form);
        }
        // Substitution is only asked for when the font has a plain glyph, and a result equal to
        // the plain glyph means the font has no vertical glyph of its own.
        const quint32 vertical = g.plain ? substituted(c) : 0;
        if (vertical && vertical != g.plain) {
            g.index = vertical;
            g.vertical = true;
            g.substituted = true;
            g.advance = advanceOf(vertical);
        } else if (g.form) {
            // No vertical glyph of its own: the font's glyph of the vertical form.
            g.index = g.form;
            g.vertical = true;
            g.advance = g.formAdvance;
        } else {
            g.index = g.plain;
            g.advance = g.plainAdvance;
        }
    }
    // The result is cached even when the font is invalid and all fields are zero, so later lookups
    // do no work.
    m_cache.insert(c, g);
    return g;
}
