// The load and save path of a document: decode any bytes, check the text for loss, encode.
// Whatever passes the check must come back byte for byte as text, and must encode to bytes
// that decode to the same text. The same input read as UTF-16 text (as typed or pasted) either
// saves to bytes that come back as that text, the JIS look-alikes turned into their Windows
// form, or is refused naming characters really in the text.
#include "desktop/AnsiCodec.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = DecodeAnsi(bytes);
    const EncodeResult saved = EncodeAnsi(text);
    if (!saved.ok()) {
        checkRefusal(text, saved);
    } else {
        if (DecodeAnsi(saved.bytes) != text)
            std::abort();
        // Text made of valid bytes only comes back as the same text again.
        const EncodeResult again = EncodeAnsi(DecodeAnsi(saved.bytes));
        if (!again.ok() || again.bytes != saved.bytes)
            std::abort();
    }

    const QString typed = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), static_cast<qsizetype>(size / 2));
    const EncodeResult typedSaved = EncodeAnsi(typed);
    if (!typedSaved.ok())
        checkRefusal(typed, typedSaved);
    else if (DecodeAnsi(typedSaved.bytes) != windowsForm(typed))
        std::abort();
    return 0;
}
