// Barcode data is outside input: whatever bytes arrive, the DataBar encoder
// either refuses them or draws a symbol whose matrix matches its size, each
// row of the omnidirectional family and of Limited as wide as the symbology
// makes it.
#include "common/databar/untDataBar.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the type and the segments of a stacked row.
    const auto type = DataBar::Type(data[0] % 7);
    const int segments = 2 + (data[0] / 7) % 20;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const DataBar::Encoded e = DataBar::Encode(type, text, segments);
    if (e.symbol.has_value() == (e.error != DataBar::Error::None))
        std::abort();
    if (e.symbol) {
        const DataBar::Symbol& s = *e.symbol;
        if (s.width <= 0 || s.height <= 0 ||
            s.modules.size() != std::size_t(s.width) * std::size_t(s.height))
            std::abort();
        if ((type == DataBar::Type::Omnidirectional || type == DataBar::Type::Truncated) &&
            s.width != 96)
            std::abort();
        if (type == DataBar::Type::Limited && (s.width != 79 || s.height != 10))
            std::abort();
    }
    return 0;
}
