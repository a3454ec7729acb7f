/*
 * Repairs the ToUnicode tables of the Type0 fonts in a PDF so that copied text gives back the
 * characters that were drawn. MendPdfText gathers the drawn characters that name glyphs, lays them
 * out to find every raw font the toolkit used, fallbacks included, and records which drawn
 * character each glyph first stood for. It then finds each Type0 font object, reads its
 * uncompressed CMap, and replaces any single-character entry that names an undrawn character with
 * the drawn character sharing that glyph. Rewritten CMaps are appended as an incremental update
 * with a new xref section and trailer. When nothing changes, or no trailer is found, the input
 * comes back as it was.
 */
#include "printing/PdfText.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace {

// A font that drew some of the text, with the character of the text each of its glyphs shows.
struct DrawingFont {
    // Compared with the font object's BaseFont after any subset prefix has been stripped.
    QByteArray postscriptName;
    QRawFont raw;
    // Maps a glyph index to the drawn character with the lowest code point that uses that glyph in
    // this font.
    QHash<quint32, char32_t> drawnByGlyph;
};

// Reads two bytes as a big-endian number, for example 0x01 0x2C gives 300. The caller keeps at + 1
// inside data.
quint16 bigEndian16(const QByteArray &data, qsizetype at)
{
    return quint16((uchar(data.at(at)) << 8) | uchar(data.at(at + 1)));
}

// The PostScript name (name 6 of the font's 'name' table), which the PDF writer calls the font by.
QByteArray postscriptName(const QRawFont &font)
{
    // The name table holds a record count at byte 2 and the offset of the string area at byte 4,
    // followed by 12-byte records starting at byte 6.
    const QByteArray table = font.fontTable("name");
    if (table.size() < 6)
        return {};
    const int count = bigEndian16(table, 2);
    const int strings = bigEndian16(table, 4);
    for (int i = 0; i < count; ++i) {
        // For example, record 2 starts at 6 + 2 * 12 = 30. Its platform is at +0, its name id at
        // +6, its length at +8 and its string offset at +10.
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const int platform = bigEndian16(table, record);
        const int nameId = bigEndian16(table, record + 6);
        const int length = bigEndian16(table, record + 8);
        const qsizetype offset = strings + bigEndian16(table, record + 10);
        // Records whose string would run past the table are skipped rather than read.
        if (nameId != 6 || offset + length > table.size())
            continue;
        const QByteArray raw = table.mid(offset, length);
        // Platform 1 strings are single bytes and are returned as they are. Platforms 0 and 3 hold
        // two-byte big-endian units, of which only the low seven bits are kept.
        if (platform == 1)
            return raw;
        if (platform == 3 || platform == 0) {
            QByteArray latin;
            for (qsizetype at = 0; at + 1 < raw.size(); at += 2)
                latin += char(bigEndian16(raw, at) & 0x7f);
            return latin;
        }
    }
    return {};
}

// Control characters (a tab, a line break) are drawn as space or not at all: they never name a glyph.
bool namesAGlyph(char32_t c)
{
    // Excludes C0 controls, DEL and the C1 range 0x7f to 0x9f. For example, a tab (0x09) gives
    // false and a no-break space (0xa0) gives true.
    return c >= 0x20 && !(c >= 0x7f && c < 0xa0);
}

QList<DrawingFont> drawingFonts(const QList<char32_t> &drawn, const QFont &font)
{
    // The fonts the toolkit draws these characters in, fallbacks included, as the page drew them.
    QString all;
    for (char32_t c : drawn)
        all += QString::fromUcs4(&c, 1);
    // The requested font goes first, so it is a candidate even when no glyph run uses it.
    QList<QRawFont> raws{QRawFont::fromFont(font)};
    QTextLayout layout(all, font);
    layout.beginLayout();
    // Creates lines until the layout runs out of text, so that glyphRuns covers every character.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        // Adds each raw font from the runs only once.
        if (std::none_of(raws.cbegin(), raws.cend(), [&raw](const QRawFont &known) { return known == raw; }))
            raws << raw;
    }

    QList<DrawingFont> result;
    for (const QRawFont &raw : std::as_const(raws)) {
        // A raw font that is not valid has no glyphs to look up, so it is dropped.
        if (!raw.isValid())
            continue;
        DrawingFont drawing{postscriptName(raw), raw, {}};
        // In order of code point, so that of two drawn characters sharing a glyph the first is
        // named, as the writer would.
        for (char32_t c : drawn) {
            if (!raw.supportsCharacter(c))
                continue;
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            // Glyph 0 is never recorded. The contains check together with the sorted input keeps
            // the first character for each glyph.
            if (glyphs.size() >= 1 && glyphs.first() != 0 && !drawing.drawnByGlyph.contains(glyphs.first()))
                drawing.drawnByGlyph.insert(glyphs.first(), c);
        }
        result << drawing;
    }
    return result;
}

// Turns hex into UTF-16 units, two bytes each, and drops a trailing odd byte. For example "0041"
// gives "A", and a surrogate pair stays as two units.
QString fromUtf16Hex(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
        text += QChar(bigEndian16(bytes, at));
    return text;
}

// Writes each UTF-16 unit as four uppercase hex digits. For example "A" gives "0041".
QByteArray toUtf16Hex(const QString &text)
{
    QByteArray hex;
    for (QChar unit : text)
        hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The glyph-to-character table of a CMap as the writer makes it (bfchar and bfrange, the range
// either counting up or listed). Empty when it holds anything else.
std::optional<QMap<quint32, QString>> readCMap(const QByteArray &cmap)
{
    QMap<quint32, QString> result;
    static const QRegularExpression section(
        QStringLiteral("(\\d+)\\s+begin(bfchar|bfrange)(.*?)endbf(?:char|range)"),
        QRegularExpression::DotMatchesEverythingOption);
    // A token is a hex string in angle brackets (possibly empty) or a square bracket; any other
    // text in the section is ignored.
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]*)>|(\\[)|(\\])"));
    const QString text = QString::fromLatin1(cmap);
    for (QRegularExpressionMatchIterator it = section.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool range = match.captured(2) == QLatin1String("bfrange");
        QList<QByteArray> tokens; // hex values; "[" and "]" as themselves
        for (QRegularExpressionMatchIterator t = hex.globalMatch(match.captured(3)); t.hasNext();) {
            const QRegularExpressionMatch token = t.next();
            tokens << (token.hasCaptured(1) ? token.captured(1).toLatin1() : token.captured(0).toLatin1());
        }
        qsizetype at = 0;
        auto next = [&]() -> std::optional<QByteArray> {
            return at < tokens.size() ? std::optional<QByteArray>(tokens.at(at++)) : std::nullopt;
        };
        while (at < tokens.size()) {
            const std::optional<QByteArray> first = next();
            // A bfchar section is read in pairs. A missing value, or a bracket where a value
            // should be, rejects the whole CMap.
            if (!range) {
                const std::optional<QByteArray> to = next();
                if (!to || *to == "[" || *to == "]")
                    return std::nullopt;
                // The code is parsed as hex, for example <0003> gives 3. A later duplicate code
                // replaces the earlier entry.
                result.insert(first->toUInt(nullptr, 16), fromUtf16Hex(*to));
                continue;
            }
            const std::optional<QByteArray> last = next();
            const std::optional<QByteArray> to = next();
            if (!last || !to)
                return std::nullopt;
            const quint32 low = first->toUInt(nullptr, 16);
            const quint32 high = last->toUInt(nullptr, 16);
            // A reversed range, or one of more than 65536 codes, is rejected. This bounds both
            // loops below.
            if (high < low || high - low > 0xffff)
                return std::nullopt;
            // In the listed form each code takes the next value in turn, and the list must then
            // close with a bracket.
            if (*to == "[") {
                for (quint32 code = low; code <= high; ++code) {
                    const std::optional<QByteArray> value = next();
                    if (!value || *value == "[" || *value == "]")
                        return std::nullopt;
                    result.insert(code, fromUtf16Hex(*value));
                }
                if (next() != QByteArray("]"))
                    return std::nullopt;
            } else {
                QString value = fromUtf16Hex(*to);
                if (value.isEmpty())
                    return std::nullopt;
                for (quint32 code = low; code <= high; ++code) {
                    result.insert(code, value);
                    // In the counting form each code gets the value with its last UTF-16 unit
                    // raised by one. For example <0010> <0012> <0041> gives 0x10 "A", 0x11 "B",
                    // 0x12 "C".
                    value.back() = QChar(value.back().unicode() + 1);
                }
            }
        }
    }
    return result;
}

QByteArray writeCMap(const QMap<quint32, QString> &table)
{
    // Header of an Identity-UCS CMap whose codes are two bytes, from 0000 to FFFF.
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // No more than a hundred entries to a section.
    const QList<quint32> codes = table.keys();
    // Every entry is written as bfchar in ascending code order. For example, 250 entries make
    // sections of 100, 100 and 50.
    for (qsizetype from = 0; from < codes.size(); from += 100) {
        const qsizetype count = std::min<qsizetype>(100, codes.size() - from);
        cmap += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = from; i < from + count; ++i)
            cmap += '<' + QByteArray::number(codes.at(i), 16).rightJustified(4, '0').toUpper() + "> <"
                    + toUtf16Hex(table.value(codes.at(i))) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// The bytes of object number's uncompressed stream; empty when it has a filter or is not found.
std::optional<QByteArray> plainStream(const QByteArray &pdf, const QString &latin, int number)
{
    // Matches only a generation-0 object whose dictionary holds a literal /Length and nothing
    // else, so a stream with a filter or an indirect length is not found.
    const QRegularExpression start(QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s*<<\\s*/Length (\\d+)\\s*>>\\s*stream\\r?\\n").arg(number));
    const QRegularExpressionMatch match = start.match(latin);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype at = match.capturedEnd(0);
    // The match offset in the Latin-1 text is also a byte offset into pdf, because each byte
    // becomes one character.
    const qsizetype length = match.captured(1).toLongLong();
    // A length that runs past the end of the file gives no stream.
    if (at + length > pdf.size())
        return std::nullopt;
    return pdf.mid(at, length);
}

} // namespace

QByteArray MendPdfText(const QByteArray &pdf, const QString &drawn, const QFont &font)
{
    QSet<char32_t> held;
    // toUcs4 joins surrogate pairs into one code point, so characters outside the BMP are held
    // whole.
    for (char32_t c : drawn.toUcs4())
        if (namesAGlyph(c))
            held.insert(c);
    // Sorted so that drawingFonts gives each shared glyph to the lowest code point.
    QList<char32_t> ordered(held.cbegin(), held.cend());
    std::sort(ordered.begin(), ordered.end());
    const QList<DrawingFont> fonts = drawingFonts(ordered, font);

    // The fonts of the file and their tables: "<< /Type /Font /Subtype /Type0 /BaseFont /Name
    // ... /ToUnicode N 0 R>>".
    static const QRegularExpression fontObject(
        QStringLiteral("/Subtype /Type0\\s*/BaseFont /([^\\s/]+)[^>]*?/ToUnicode (\\d+) 0 R"));
    // The Latin-1 view keeps character offsets equal to byte offsets, which plainStream and the
    // trailer match rely on.
    const QString latin = QString::fromLatin1(pdf);
    QMap<int, QByteArray> mended; // object number -> new stream
    for (QRegularExpressionMatchIterator it = fontObject.globalMatch(latin); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QByteArray name = match.captured(1).toLatin1();
        // A subset is called "ABCDEF+Name".
        if (name.size() > 7 && name.at(6) == '+')
            name = name.mid(7);
        const int number = match.captured(2).toInt();
        const std::optional<QByteArray> stream = plainStream(pdf, latin, number);
        if (!stream)
            continue;
        std::optional<QMap<quint32, QString>> table = readCMap(*stream);
        // Fonts whose stream is filtered or whose CMap uses another form are left as they are.
        if (!table)
            continue;
        // The font by its name; failing that, any drawing font that has the glyph.
        QList<const DrawingFont *> candidates;
        for (const DrawingFont &drawing : fonts)
            if (drawing.postscriptName == name)
                candidates << &drawing;
        // When no PostScript name matches, every drawing font is tried, in order.
        if (candidates.isEmpty())
            for (const DrawingFont &drawing : fonts)
                candidates << &drawing;
        bool changed = false;
        for (auto entry = table->begin(); entry != table->end(); ++entry) {
            const QList<uint> named = entry.value().toUcs4();
            // Only entries naming exactly one character that was not drawn are treated as wrong.
            // Entries that name a drawn character are kept.
            if (named.size() != 1 || held.contains(named.first()))
                continue;
            const char32_t wrong = named.first();
            for (const DrawingFont *drawing : std::as_const(candidates)) {
                if (!drawing->raw.supportsCharacter(wrong))
                    continue;
                const QList<quint32> glyphs = drawing->raw.glyphIndexesForString(QString::fromUcs4(&wrong, 1));
                // Finds the glyph this font gives the wrong character, then the drawn character
                // recorded for that glyph. For example, if undrawn X and drawn Y both use glyph
                // 57, the entry becomes Y.
                const auto meant = glyphs.isEmpty() ? drawing->drawnByGlyph.cend() : drawing->drawnByGlyph.constFind(glyphs.first());
                if (meant != drawing->drawnByGlyph.cend()) {
                    entry.value() = QString::fromUcs4(&*meant, 1);
                    changed = true;
                    break;
                }
            }
        }
        // Only tables with at least one replaced entry are written again.
        if (changed)
            mended.insert(number, writeCMap(*table));
    }
    if (mended.isEmpty())
        return pdf;

    // Added as an update at the end of the file, which readers take over the first version; the
    // rest of the file, and every offset in it, stays as written.
    static const QRegularExpression tail(QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s+(\\d+)\\s+%%EOF\\s*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // Requires a classic trailer dictionary just before the last startxref and %%EOF. A file
    // ending in any other way comes back unchanged.
    const QRegularExpressionMatch trailer = tail.match(latin);
    if (!trailer.hasMatch())
        return pdf;
    static const QRegularExpression prev(QStringLiteral("/Prev\\s+\\d+"));
    QString dictionary = trailer.captured(1);
    // The old /Prev is removed so that the new trailer holds a single /Prev, pointing at the
    // previous xref section.
    dictionary.remove(prev);
    QByteArray result = pdf;
    // Makes each appended object begin on a line of its own.
    if (!result.endsWith('\n'))
        result += '\n';
    QMap<int, qsizetype> offsets;
    for (auto it = mended.cbegin(); it != mended.cend(); ++it) {
        // The byte offset of each object is taken before it is appended, and the xref entries
        // point there.
        offsets.insert(it.key(), result.size());
        result += QByteArray::number(it.key()) + " 0 obj\n<< /Length " + QByteArray::number(it.value().size())
                  + " >>\nstream\n" + it.value() + "endstream\nendobj\n";
    }
    // Offset of the new xref section, which is written after startxref.
    const qsizetype table = result.size();
    result += "xref\n";
    // Each object gets its own one-entry subsection. "0000001234 00000 n \n" is the fixed 20-byte
    // entry: a ten-digit offset, generation 0, in use.
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
        result += QByteArray::number(it.key()) + " 1\n" + QByteArray::number(it.value()).rightJustified(10, '0')
                  + " 00000 n \n";
    // The old dictionary is kept as it was, and /Prev points at the previous startxref so readers
    // still reach the objects written first.
    result += "trailer\n<<" + dictionary.toLatin1() + "/Prev " + trailer.captured(2).toLatin1() + "\n>>\nstartxref\n"
              + QByteArray::number(table) + "\n%%EOF\n";
    return result;
}
