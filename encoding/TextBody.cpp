#include "encoding/TextBody.h"

// Reading a text from its bytes, and whether it writes back to them.

TextBody BodyOf(QByteArrayView bytes, TextEncoding encoding)
{
    // UTF-8 is read with or without its mark; the mark tells which of the two it is.
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom) {
        const QByteArray mark = ByteOrderMark(TextEncoding::Utf8Bom);
        if (bytes.startsWith(mark))
            return {bytes.sliced(mark.size()), TextEncoding::Utf8Bom};
        return {bytes, TextEncoding::Utf8};
    }
    const QByteArray mark = ByteOrderMark(encoding);
    return {!mark.isEmpty() && bytes.startsWith(mark) ? bytes.sliced(mark.size()) : bytes, encoding};
}

DecodedText DecodeBody(const TextBody &body)
{
    DecodedText decoded;
    decoded.encoding = body.encoding;
    decoded.text = EncodingRowOf(body.encoding).decode(body.bytes, body.start, &decoded.unreadable);
    return decoded;
}

bool WritesBack(const QString &text, const TextBody &body)
{
    // Text read whole from UTF-8 or UTF-16 is always written back as it came; the others are
    // written back to compare. A stateful piece is written from ASCII, as every line of a file
    // written here starts.
    switch (body.encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return true;
    case TextEncoding::Cp932:
    case TextEncoding::EucJp:
    case TextEncoding::Jis:
        break;
    }
    if (body.start != JisSet::Ascii)
        return false;
    const EncodeResult encoded = EncodingRowOf(body.encoding).encode(text, false);
    // A character the encoding cannot write at all is the save's own refusal, not a rewrite.
    return !encoded.ok() || encoded.bytes == body.bytes;
}

DecodedText DecodeText(QByteArrayView bytes)
{
    return DecodeTextAs(bytes, DetectEncoding(bytes));
}

DecodedText DecodeTextAs(QByteArrayView bytes, TextEncoding encoding)
{
    return DecodeBody(BodyOf(bytes, encoding));
}

bool ReadsAndWritesBack(QByteArrayView bytes, TextEncoding encoding)
{
    const TextBody body = BodyOf(bytes, encoding);
    const DecodedText decoded = DecodeBody(body);
    if (decoded.unreadable)
        return false;
    const EncodeResult encoded = EncodingRowOf(body.encoding).encode(decoded.text, false);
    return encoded.ok() && encoded.bytes == body.bytes;
}
