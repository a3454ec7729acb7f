// The load and save path of a document: decode any bytes, check the text for loss, encode.
// Whatever passes the check must come back byte for byte as text, and must encode to bytes
// that decode to the same text. The same input read as UTF-16 text (as typed or pasted) either
// saves to bytes that come back as that text, the JIS look-alikes turned into their Windows
// form, or is refused naming characters really in the text.
// The same holds for every other encoding a document can be in, and telling the encoding of
// any bytes reads none beyond them and agrees with the load. EUC-JP writes whole bytes back as
// they were; ISO-2022-JP the same text, its escapes where it needs them.
#include "encoding/Cp932Codec.h"
#include "encoding/TextEncoding.h"

#include <cstdint>
#include <cstdlib>

namespace {

void checkRefusal(const QString &text, const EncodeResult &saved)
{
    if (!saved.bytes.isEmpty() || saved.lost.empty() || saved.lostCount < qsizetype(saved.lost.size())
        || saved.lost.size() > size_t(kUnencodableShown))
        std::abort();
    int previous = -1;
    for (const Unencodable &lost : saved.lost) {
        // The reported character is really in the text at the reported place, in text order.
        if (lost.position <= previous || lost.position >= text.size())
            std::abort();
        if (text.mid(lost.position, lost.character.size()) != lost.character)
            std::abort();
        previous = lost.position;
    }
}

QString windowsForm(QString text)
{
    const char16_t from[] = {0x301C, 0x2016, 0x2212, 0x2014, 0x00A2, 0x00A3, 0x00AC};
    const char16_t to[] = {0xFF5E, 0x2225, 0xFF0D, 0x2015, 0xFFE0, 0xFFE1, 0xFFE2};
    for (size_t i = 0; i < sizeof from / sizeof from[0]; ++i)
        text.replace(QChar(from[i]), QChar(to[i]));
    return text;
}

// Bytes read in encoding (as detected or as the user chose) and saved again.
void checkEncoding(QByteArrayView bytes, TextEncoding chosen)
{
    const DecodedText decoded = DecodeTextAs(bytes, chosen);
    const EncodeResult saved = EncodeText(decoded.text, decoded.encoding, decoded.unreadable);
    if (!saved.ok()) {
        checkRefusal(decoded.text, saved);
        return;
    }
    const DecodedText back = DecodeTextAs(saved.bytes, decoded.encoding);
    if (back.text != decoded.text || back.encoding != decoded.encoding || back.unreadable)
        std::abort();
    if (decoded.encoding == TextEncoding::Cp932 || decoded.encoding == TextEncoding::Jis || decoded.unreadable)
        return;
    // Bytes that were whole in the encoding are written back as they were, its BOM first.
    const QByteArray bom = ByteOrderMark(decoded.encoding);
    const QByteArrayView body = bytes.startsWith(bom) ? bytes.sliced(bom.size()) : bytes;
    if (!saved.bytes.startsWith(bom) || QByteArrayView(saved.bytes).sliced(bom.size()) != body)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Straight on the fuzzer's buffer, which ends exactly at size: a read past it is caught.
    const QByteArrayView view(data, static_cast<qsizetype>(size));
    const TextEncoding detected = DetectEncoding(view);
    const DecodedText loaded = DecodeText(view);
    if (loaded.encoding != detected)
        std::abort();
    if (detected == TextEncoding::Utf8 && (loaded.unreadable || !IsStrictUtf8(view)))
        std::abort();
    for (const TextEncoding encoding : kTextEncodings)
        checkEncoding(view, encoding);

    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = DecodeCp932(bytes);
    const EncodeResult saved = EncodeCp932(text);
    if (!saved.ok()) {
        checkRefusal(text, saved);
    } else {
        if (DecodeCp932(saved.bytes) != text)
            std::abort();
        // Text made of valid bytes only comes back as the same text again.
        const EncodeResult again = EncodeCp932(DecodeCp932(saved.bytes));
        if (!again.ok() || again.bytes != saved.bytes)
            std::abort();
    }

    const QString typed = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), static_cast<qsizetype>(size / 2));
    const EncodeResult typedSaved = EncodeCp932(typed);
    if (!typedSaved.ok())
        checkRefusal(typed, typedSaved);
    else if (DecodeCp932(typedSaved.bytes) != windowsForm(typed))
        std::abort();
    for (const TextEncoding encoding : kTextEncodings) {
        if (encoding == TextEncoding::Cp932)
            continue;
        const EncodeResult typedInEncoding = EncodeText(typed, encoding);
        if (!typedInEncoding.ok()) {
            checkRefusal(typed, typedInEncoding);
            // UTF-8 and UTF-16 refuse unpaired surrogates only; the JIS encodings anything they
            // lack, and that must be something the EUC-JP decoder never gives (but the C1
            // controls, which the 7-bit ISO-2022-JP cannot write, and ESC, which it cannot hold).
            for (const Unencodable &lost : typedInEncoding.lost) {
                if (encoding == TextEncoding::EucJp || encoding == TextEncoding::Jis) {
                    const bool c1 = lost.character.size() == 1
                        && ((lost.character[0].unicode() >= 0x80 && lost.character[0].unicode() < 0xA0)
                            || lost.character[0].unicode() == 0x1B);
                    if (EncodeText(lost.character, TextEncoding::EucJp).ok() && !(encoding == TextEncoding::Jis && c1))
                        std::abort();
                } else if (lost.character.size() != 1 || !lost.character[0].isSurrogate()) {
                    std::abort();
                }
            }
        } else {
            // Plain UTF-8 starting with U+FEFF is the one text whose bytes read back as a BOM
            // (the bytes stay the same on every later save).
            const DecodedText back = DecodeTextAs(typedInEncoding.bytes, encoding);
            const bool bomText = encoding == TextEncoding::Utf8 && typed.startsWith(QChar(0xFEFF));
            if (back.text != (bomText ? typed.mid(1) : typed) || back.unreadable)
                std::abort();
            if (EncodeText(back.text, back.encoding).bytes != typedInEncoding.bytes)
                std::abort();
        }
    }
    return 0;
}
