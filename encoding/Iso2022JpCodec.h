#pragma once

#include "encoding/EncodeResult.h"

#include <QByteArrayView>
#include <QString>

// ISO-2022-JP (JIS), the encoding of old mail: the characters of EUC-JP (see EucJpCodec.h) in
// 7 bits, the set chosen by escapes.
//
// ISO-2022-JP, as written here: ASCII after ESC ( B, JIS X 0208 after ESC $ B, half-width katakana
// after ESC ( I, JIS X 0212 after ESC $ ( D, and ¥ and ‾ after ESC ( J (JIS X 0201 Roman); every
// escape only where the set changes, back to ASCII at the end. A text of JIS X 0208 and ASCII
// comes out exactly as RFC 1468 and iconv write it. Read as well: ESC $ @ (JIS C 6226-1978, read
// as JIS X 0208). Controls, the line breaks among them, are read as themselves in any set, and do
// not change it; but an ESC that starts none of these escapes is unreadable, and ESC is no
// character ISO-2022-JP can write.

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

