#pragma once

#include <QByteArray>
#include <QString>

class QFont;

// The toolkit's PDF writer tells, for each glyph, which character it stands for (the table a
// reader copies and searches through). Where a font draws several characters with one glyph it
// names the lowest of them: in Noto Sans CJK 山 comes out as the Kangxi radical ⼭, ～ as 〜 and a
// space as a tab. The text that was drawn says which of them was meant.

// The PDF with its glyph-to-character tables mended so that every glyph names a character of
// drawn where one of those is drawn with it in its font. drawn is everything the pages show,
// font the font they were drawn in (the fonts the toolkit falls back on are found from it).
// Anything the mending does not understand is left as it was; the result then is pdf itself.
QByteArray MendPdfText(const QByteArray &pdf, const QString &drawn, const QFont &font);
