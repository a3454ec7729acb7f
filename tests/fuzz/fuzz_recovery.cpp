// Any bytes given as a recovery copy are refused with a reason, or give a copy that is written
// and read back unchanged.
#include "recovery/RecoveryCopy.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto decoded = DecodeRecoveryCopy(bytes);
    if (const QString *reason = std::get_if<QString>(&decoded)) {
        if (reason->isEmpty())
            std::abort();
        return 0;
    }
    const RecoveryCopy &copy = std::get<RecoveryCopy>(decoded);
    const auto again = DecodeRecoveryCopy(EncodeRecoveryCopy(copy));
    if (!std::holds_alternative<RecoveryCopy>(again) || !(std::get<RecoveryCopy>(again) == copy))
        std::abort();
    return 0;
}
