// A notification archive file comes from a disk: the reader refuses any
// damage with its message, and what it accepts writes back byte for byte.
#include "fuzz/FuzzSupport.h"
#include "pages/fndocs/untFNNotificationArchive.h"
#include "platform/LedgraErrors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Fuzz::AsBytes(data, size);
    try {
        const TFNNotificationArchive a = TFNNotificationArchive::Parse(bytes);
        // The header's texts are read trimmed: compare the records and counts.
        const QByteArray again = a.Build();
        using A = TFNNotificationArchive;
        if (again.mid(A::kHeaderSize) != bytes.mid(A::kHeaderSize) ||
            again.mid(A::kFirstOffset, 4) != bytes.mid(A::kFirstOffset, 4) ||
            again.mid(A::kCountOffset, 4) != bytes.mid(A::kCountOffset, 4))
            std::abort();
    } catch (const EError&) {
    }
    return 0;
}
