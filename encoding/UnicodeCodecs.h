#pragma once

#include "encoding/EncodeResult.h"

#include <QByteArrayView>
#include <QString>

// UTF-8 and UTF-16, without their byte order marks (a mark is a property of the file).

// True when bytes are UTF-8 with no overlong form, no surrogate and nothing above U+10FFFF.
// nonAscii, when given, tells whether any byte is above 7F.
bool IsStrictUtf8(QByteArrayView bytes, bool *nonAscii = nullptr);

// Decodes; each invalid piece becomes one U+FFFD and sets *unreadable. A leading U+FEFF is text.
QString DecodeUtf8(QByteArrayView bytes, bool *unreadable);
// Unpaired surrogates stay as they are (a save refuses them by name); an odd last byte is U+FFFD.
QString DecodeUtf16(QByteArrayView bytes, bool littleEndian, bool *unreadable);

// Everything but an unpaired surrogate, and, when refuseUnreadable, U+FFFD (it stands for bytes
// that could not be read).
EncodeResult EncodeUtf8(const QString &text, bool refuseUnreadable);
EncodeResult EncodeUtf16(const QString &text, bool littleEndian, bool refuseUnreadable);
