// Any bytes given as a phrase file give phrases that are never empty and hold no line break.
#include "frame/PhraseFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &phrase : ParsePhrases(bytes)) {
        if (phrase.isEmpty() || phrase.contains(QLatin1Char('\r')) || phrase.contains(QLatin1Char('\n')))
            std::abort();
    }
    return 0;
}
