#pragma once

#include "encoding/EncodeResult.h"

#include <QByteArrayView>
#include <QString>

// Text files, the phrase file and the layout file are in code page 932 (Shift_JIS with the NEC
// and IBM extensions) exactly as Windows reads and writes it, from tables generated out of an
// independent character map (tools/gen-cp932-table.py).

// Every single byte and every assigned double-byte code decodes as Windows decodes it. Bytes
// that are not code page 932 (a lead byte without a fitting trail byte, an unassigned code)
// become U+FFFD, so that they show and cannot be saved.
QString DecodeCp932(QByteArrayView bytes);

// Converts text to code page 932 only when every character can be written (see EncodeResult).
// NEC and IBM duplicates are written
// with the code Windows prefers, and the JIS look-alikes typed on Linux (WAVE DASH U+301C and
// six more) as the codes Windows writes for them, so they come back in their Windows form.
EncodeResult EncodeCp932(const QString &text);
