// A console script is text from an integrator: every line is an item or a
// usage error, and a value the console prints reads back as the same value.
#include "fuzz/FuzzSupport.h"
#include "ledgra/LedgraConsole.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const QString& text : LedgraConsole::ScriptItems(Fuzz::AsBytes(data, size))) {
        QString error;
        const auto item = LedgraConsole::ParseItem(text, &error);
        if (!item) {
            if (error.isEmpty())
                std::abort();
            continue;
        }
        const auto* set = std::get_if<LedgraConsole::SetItem>(&*item);
        if (!set)
            continue;
        const PropertyInfo& p = *set->property;
        if (!Ledgra::Coerce(p.type, set->value))
            std::abort(); // the object would refuse what the parser accepted
        const QString shown = Ledgra::FormatValue(p, set->value);
        const auto again = Ledgra::ParseValue(p, shown);
        if (!again || Ledgra::FormatValue(p, *again) != shown) {
            fprintf(stderr, "%s: \"%s\" does not read back\n", p.name, qPrintable(shown));
            std::abort();
        }
    }
    return 0;
}
