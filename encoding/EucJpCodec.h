#pragma once

#include "encoding/EncodeResult.h"

#include <QByteArrayView>
#include <QString>

// EUC-JP, the encoding of old Unix man pages and logs. It holds the same characters as
// ISO-2022-JP: ASCII, JIS X 0208, JIS X 0212 and the half-width katakana of JIS X 0201. The
// character of every code is the one the system's iconv gives for "EUC-JP", taken from it once,
// the first time either is needed; nothing here is typed by hand.
//
// EUC-JP: JIS X 0208 as two bytes A1-FE, half-width katakana as 8E A1-DF, JIS X 0212 as
// 8F A1-FE A1-FE; the bytes 80-8D and 90-A0 alone are the C1 controls, as iconv reads them.

// Decodes; bytes that are no character become U+FFFD and set *unreadable.
QString DecodeEucJp(QByteArrayView bytes, bool *unreadable);
EncodeResult EncodeEucJp(const QString &text);

