// Any bytes given as a layout file either give six 16-bit numbers, which write back and read
// again to the same layout, or are refused with a reason.
#include "frame/LayoutFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString why;
    const auto layout = ParseLayout(bytes, &why);
    if (!layout) {
        if (why.isEmpty())
            std::abort();
        return 0;
    }
    const auto again = ParseLayout(FormatLayout(*layout));
    if (!again || FormatLayout(*again) != FormatLayout(*layout))
        std::abort();
    return 0;
}
