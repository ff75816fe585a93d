// A font file comes from the user: it loads whole or not at all, and a font
// that loads writes back to the same bytes.
#include "fuzz/FuzzSupport.h"
#include "vregister/VRFontFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Fuzz::AsBytes(data, size);
    QString error;
    const auto font = VRFontFile::Parse(bytes, &error);
    if (!font) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (font->glyphs.size() != qsizetype(font->count) * font->GlyphSize() ||
        VRFontFile::Write(*font) != bytes)
        std::abort();
    return 0;
}
