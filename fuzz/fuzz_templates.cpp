// An operator's template is an XML file from anywhere: it loads whole or not
// at all, and a template that loads saves and loads back the same.
#include "fuzz/FuzzSupport.h"
#include "platform/LedgraErrors.h"
#include "wizard/registration/untOFDTemplates.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = Fuzz::DataDir() + QStringLiteral("/read.xml");
    Fuzz::WriteFile(file, Fuzz::AsBytes(data, size));
    const auto values = ReadOFDTemplate(file);
    if (!values)
        return 0;
    const QString saved = Fuzz::DataDir() + QStringLiteral("/saved.xml");
    WriteOFDTemplate(saved, *values);
    if (ReadOFDTemplate(saved) != values)
        std::abort();
    return 0;
}
