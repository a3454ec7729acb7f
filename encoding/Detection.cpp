#include "encoding/Detection.h"

#include "encoding/Cp932Table.h"
#include "encoding/JisTables.h"
#include "encoding/TextEncoding.h"

namespace {

// Half-width katakana as code page 932 writes them, A1-DF; the same bytes in EUC-JP are kanji.
bool isHalfWidthKanaByte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}

// How a run of half-width katakana reads: its sound marks, small kana and long vowel marks where
// words have them (ﾃﾞｰﾀ, ﾌｧｲﾙ), or where no word has them; and punctuation between every other
// kana (･ﾑ･ﾃ･ｱ), which is how EUC-JP katakana read as code page 932, where a word has it
// once (ｻﾝﾀ･ｱﾅ).
struct HalfWidthMarks {
    qsizetype count = 0;
    qsizetype wellPlaced = 0;
    qsizetype misplaced = 0;
    unsigned char before = 0; // the kana before, 0 after anything else
    unsigned char beforeThat = 0;

    static bool isKana(unsigned char b) { return b >= 0xA6 && b <= 0xDF; }
    static bool isPunctuation(unsigned char b) { return b >= 0xA1 && b <= 0xA5; }

    void add(unsigned char b)
    {
        ++count;
        int fits = -1; // -1 neither, 0 misplaced, 1 well placed
        if (b == 0xDE) // ﾞ after ｳ, ｶ-ﾄ, ﾊ-ﾎ
            fits = before == 0xB3 || (before >= 0xB6 && before <= 0xC4) || (before >= 0xCA && before <= 0xCE);
        else if (b == 0xDF) // ﾟ after ﾊ-ﾎ
            fits = before >= 0xCA && before <= 0xCE;
        else if (b >= 0xA7 && b <= 0xB0) // small kana and ｰ after a kana
            fits = isKana(before) && before != 0xB0;
        else if (isPunctuation(b) && isKana(before) && isPunctuation(beforeThat))
            fits = 0;
        if (fits == 1)
            ++wellPlaced;
        else if (fits == 0)
            ++misplaced;
        beforeThat = before;
        before = b;
    }
    void other()
    {
        beforeThat = before = 0;
    }
};

// Whether the bytes have EUC-JP's shape: each byte above 7F a lead (8E, 8F, A1-FE) with trail
// bytes in range. Needs no table, so a code page 932 text, whose lead bytes 81-9F no EUC-JP
// text holds, is told apart without asking iconv for its tables at all.
bool hasEucJpShape(const unsigned char *in, qsizetype n)
{
    const auto inRow = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        if (b < 0x80)
            continue;
        const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
        if (b == 0x8E) {
            if (t1 < 0xA1 || t1 > 0xDF)
                return false;
            ++i;
        } else if (b == 0x8F) {
            const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
            if (!inRow(t1) || !inRow(t2))
                return false;
            i += 2;
        } else if (inRow(b)) {
            if (!inRow(t1))
                return false;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

JapaneseGuess GuessJapanese(QByteArrayView bytes)
{
    JapaneseGuess guess;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();

    // As EUC-JP: valid to the end, and what kind of characters it makes. Bytes of the wrong
    // shape are no EUC-JP whatever the tables say, and then they are not built (a start reads
    // its code page 932 phrase file through here).
    if (!hasEucJpShape(in, n))
        return guess;
    const JisTables &t = jisTables();
    qsizetype eucKana = 0;   // hiragana, katakana, the long vowel mark and 、。
    qsizetype eucCommon = 0; // level 1 kanji, full-width letters and digits, row 1 signs
    qsizetype eucOther = 0;  // level 2 kanji, the rows of Greek, Cyrillic and lines, JIS X 0212, ...
    qsizetype eucHalfWidth = 0; // half-width katakana (8E)
    qsizetype eucRare = 0;      // JIS X 0212 (8F)
    HalfWidthMarks eucMarks;
    guess.eucJpValid = true;
    for (qsizetype i = 0; i < n && guess.eucJpValid; ++i) {
        const unsigned char b = in[i];
        const char16_t single = t.single[b];
        if (b < 0x80)
            continue;
        if (single != kLead) {
            // No byte at all, or a C1 control, which iconv reads but no EUC-JP text holds: the
            // 80-9F of a code page 932 file are lead bytes, not controls.
            guess.eucJpValid = false;
        } else if (b == 0x8E) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xDF && t.kana[t1 - 0xA1] != 0;
            ++eucOther;
            ++eucHalfWidth;
            eucMarks.add(t1);
            ++i;
        } else if (b == 0x8F) {
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            const unsigned char t2 = i + 2 < n ? in[i + 2] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xFE && t2 >= 0xA1 && t2 <= 0xFE
                && t.jis0212[(t1 - 0xA1) * kRow + (t2 - 0xA1)] != 0;
            ++eucOther;
            ++eucRare;
            i += 2;
        } else {
            eucMarks.other();
            const unsigned char t1 = i + 1 < n ? in[i + 1] : 0;
            guess.eucJpValid = t1 >= 0xA1 && t1 <= 0xFE && t.jis0208[(b - 0xA1) * kRow + (t1 - 0xA1)] != 0;
            if (b == 0xA4 || b == 0xA5 || (b == 0xA1 && (t1 == 0xBC || t1 == 0xA2 || t1 == 0xA3)))
                ++eucKana;
            else if (b == 0xA1 || b == 0xA3 || (b >= 0xB0 && b <= 0xCF))
                ++eucCommon;
            else
                ++eucOther;
            ++i;
        }
    }

    // As code page 932: valid to the end, and what it needs beyond ASCII. EUC-JP bytes read as
    // code page 932 make half-width katakana of the kana and kanji whose bytes are A1-DF, and
    // kanji, private-use or NEC/IBM extension codes of those whose lead byte is E0 or above.
    if (!guess.eucJpValid)
        return guess; // code page 932 whatever it makes of them: no need to read them again
    HalfWidthMarks marks;
    qsizetype highLead = 0;    // a lead byte E0 or above: rare kanji, NEC/IBM extensions, private use
    qsizetype otherDouble = 0; // any other double-byte code but those of lead 8E and 8F
    guess.cp932Valid = true;
    for (qsizetype i = 0; i < n && guess.cp932Valid; ++i) {
        const unsigned char b = in[i];
        const char16_t single = cp932::kSingle[b];
        if (single != cp932::kLeadByte) {
            if (isHalfWidthKanaByte(b))
                marks.add(b);
            else
                marks.other();
            continue;
        }
        marks.other();
        const unsigned char trail = i + 1 < n ? in[i + 1] : 0;
        if (trail < 0x40 || trail > 0xFC || trail == 0x7F
            || cp932::kDouble[cp932::LeadIndex(b) * cp932::kTrailCount + (trail - 0x40)] == 0) {
            guess.cp932Valid = false;
            break;
        }
        if (b >= 0xE0)
            ++highLead;
        else if (b != 0x8E && b != 0x8F)
            ++otherDouble;
        ++i;
    }
    if (!guess.cp932Valid)
        return guess;

    // Valid both ways. Code page 932 text holds hiragana, katakana and common kanji (lead bytes
    // 81-9F), which EUC-JP does not allow: text that is EUC-JP as well is made only of half-width
    // katakana and rare codes. So the code page 932 reading is taken only where its half-width
    // katakana read as words do; when it needs rare kanji, private-use or NEC/IBM extension
    // codes, or its marks fall where no word has them, the bytes are EUC-JP.
    const qsizetype eucChars = eucKana + eucCommon + eucOther;
    if (highLead > 0 || marks.misplaced > marks.wellPlaced) {
        guess.looksEucJp = true;
        return guess;
    }
    // The other way round: EUC-JP's half-width katakana (8E) read as code page 932 kanji of that
    // lead byte alone, which no code page 932 text is made of, once they read as words.
    if (eucHalfWidth >= 2 && eucRare == 0 && otherDouble == 0 && eucMarks.misplaced <= eucMarks.wellPlaced) {
        guess.looksEucJp = true;
        return guess;
    }
    if (marks.count == 0 || eucChars == 0)
        return guess;
    // Half-width katakana that read as words, and kanji and kana that read as text: the lines
    // break as the text's home writes them. Windows ends lines with CR LF, Unix tools (and
    // EUC-JP is theirs) with LF. Without a break, EUC-JP only when its kana and common kanji
    // make most of the text.
    const bool crlf = bytes.contains("\r\n");
    const bool lf = bytes.contains('\n');
    if (lf)
        guess.looksEucJp = !crlf;
    else
        guess.looksEucJp = eucKana * 4 >= eucChars && (eucKana + eucCommon) * 4 >= eucChars * 3 && eucChars >= 4;
    return guess;
}

TextEncoding DetectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(ByteOrderMark(TextEncoding::Utf8Bom)))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith(ByteOrderMark(TextEncoding::Utf16Le)))
        return TextEncoding::Utf16Le;
    if (bytes.startsWith(ByteOrderMark(TextEncoding::Utf16Be)))
        return TextEncoding::Utf16Be;
    bool nonAscii = false;
    if (IsStrictUtf8(bytes, &nonAscii) && nonAscii)
        return TextEncoding::Utf8;
    if (!nonAscii)
        return HoldsJisText(bytes) ? TextEncoding::Jis : TextEncoding::Cp932;
    const JapaneseGuess guess = GuessJapanese(bytes);
    if (guess.eucJpValid && (!guess.cp932Valid || guess.looksEucJp))
        return TextEncoding::EucJp;
    return TextEncoding::Cp932;
}
