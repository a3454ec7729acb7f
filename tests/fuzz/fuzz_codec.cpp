// The load and save path of a document: decode any bytes, check the text for loss, encode.
// Whatever passes the check must come back byte for byte as text, and must encode to bytes
// that decode to the same text.
#include "desktop/AnsiCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = DecodeAnsi(bytes);
    const EncodeResult saved = EncodeAnsi(text);
    if (saved.lost) {
        // Refused: the reported character is really in the text at the reported place.
        if (saved.lost->position < 0 || saved.lost->position >= text.size() || !saved.bytes.isEmpty())
            std::abort();
        if (text.mid(saved.lost->position, saved.lost->character.size()) != saved.lost->character)
            std::abort();
        return 0;
    }
    if (DecodeAnsi(saved.bytes) != text)
        std::abort();
    // Text made of valid bytes only comes back as the same text again.
    const EncodeResult again = EncodeAnsi(DecodeAnsi(saved.bytes));
    if (again.lost || again.bytes != saved.bytes)
        std::abort();
    return 0;
}
