#pragma once

#include "encoding/TextEncoding.h"

// The bytes that hold a text, without a byte order mark, and the encoding they are read in: for
// UTF-8 the mark decides between UTF-8 and UTF-8 with a BOM. For this folder's reading code.
struct TextBody {
    QByteArrayView bytes;
    TextEncoding encoding;
    JisSet start = JisSet::Ascii;
};

TextBody BodyOf(QByteArrayView bytes, TextEncoding encoding);
DecodedText DecodeBody(const TextBody &body);
// Whether the text read from a body, written in its encoding, gives back the body's bytes.
bool WritesBack(const QString &text, const TextBody &body);
