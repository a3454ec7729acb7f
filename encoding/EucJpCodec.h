#pragma once

#include "encoding/AnsiCodec.h"

#include <QByteArrayView>
#include <QString>

// EUC-JP and ISO-2022-JP (JIS), the encodings of old Unix mail, man pages and logs. Both hold the
// same characters: ASCII, JIS X 0208, JIS X 0212 and the half-width katakana of JIS X 0201. The
// character of every code is the one the system's iconv gives for "EUC-JP", taken from it once,
// the first time either is needed; nothing here is typed by hand.
//
// EUC-JP: JIS X 0208 as two bytes A1-FE, half-width katakana as 8E A1-DF, JIS X 0212 as
// 8F A1-FE A1-FE; the bytes 80-8D and 90-A0 alone are the C1 controls, as iconv reads them.
//
// ISO-2022-JP, as written here: ASCII after ESC ( B, JIS X 0208 after ESC $ B, half-width katakana
// after ESC ( I, JIS X 0212 after ESC $ ( D, and ¥ and ‾ after ESC ( J (JIS X 0201 Roman); every
// escape only where the set changes, back to ASCII at the end. A text of JIS X 0208 and ASCII
// comes out exactly as RFC 1468 and iconv write it. Read as well: ESC $ @ (JIS C 6226-1978, read
// as JIS X 0208). Controls, the line breaks among them, are read as themselves in any set, and do
// not change it; but an ESC that starts none of these escapes is unreadable, and ESC is no
// character ISO-2022-JP can write.

// Decodes; bytes that are no character become U+FFFD and set *unreadable.
QString DecodeEucJp(QByteArrayView bytes, bool *unreadable);
EncodeResult EncodeEucJp(const QString &text);

// The character set an ISO-2022-JP text is in at some point, set by the last escape before it.
enum class JisSet : unsigned char { Ascii, Roman, Kana, Jis0208, Jis0212 };
QString DecodeJis(QByteArrayView bytes, JisSet start, bool *unreadable);
// The set in force after the bytes, starting in start: a long text can be decoded in pieces.
JisSet JisSetAfter(QByteArrayView bytes, JisSet start);
EncodeResult EncodeJis(const QString &text);

// Whether 7-bit bytes are ISO-2022-JP: they hold a JIS X 0208 escape (ESC $ B, ESC $ @) followed
// by codes of that set, every one assigned, up to the next escape or control. Any other escape
// (ESC ( B alone, a terminal's ESC [ m) is no sign of it: such bytes are plain ASCII.
bool HoldsJisText(QByteArrayView bytes);

// How bytes that are not UTF-8 read as code page 932 and as EUC-JP, for telling them apart.
struct JapaneseGuess {
    bool cp932Valid = false; // read only where EUC-JP is valid
    bool eucJpValid = false;
    // Both are valid, and the code page 932 reading needs rare kanji, private-use or NEC/IBM
    // extension codes, or half-width katakana that do not read as words (or, where both read
    // well, the lines end in LF, as Unix tools write them, not in CR LF).
    bool looksEucJp = false;
};
JapaneseGuess GuessJapanese(QByteArrayView bytes);
