// A scanned marking code is outside input: whatever bytes arrive, the parser
// reads only inside them, and the GTIN it cuts out lies inside the code.
#include "common/gs1/untGS1.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so ASan sees a read past the code.
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    TMarkingDesc desc;
    const int result = parse_gs1(copy, size, desc);
    if (result != GS1::Ok && result != GS1::BadAI && result != GS1::BadVariable &&
        result != GS1::NotFur)
        std::abort();
    if (result == GS1::Ok && desc.kind == GS1::KindDataMatrix && !desc.isShortCode &&
        (desc.posAI01_00 > size || desc.posAI21 > size || desc.lenAI21 > 20))
        std::abort();
    const std::string gtin = GetGTIN(std::string_view(reinterpret_cast<const char*>(copy), size));
    if (!gtin.empty() && (gtin.size() != GS1::kGTINLength ||
                          std::string_view(reinterpret_cast<const char*>(copy), size).find(gtin) ==
                              std::string_view::npos))
        std::abort();
    std::free(copy);
    return 0;
}
