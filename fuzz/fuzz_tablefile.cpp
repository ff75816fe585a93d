// A table file is edited by hand: the reader splits any text into records or
// names a line, and what the export writes of those records reads back the
// same.
#include "fuzz/FuzzSupport.h"
#include "ledgra/LedgraTableFiles.h"

#include <QStringList>
#include <cstdlib>

using LedgraTableFiles::Record;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(Fuzz::AsBytes(data, size));
    std::vector<Record> records;
    if (LedgraTableFiles::ParseRecords(text, records))
        return 0;
    int lastLine = 0;
    for (const Record& r : records) {
        if (r.cells.isEmpty() || r.line <= lastLine)
            std::abort();
        lastLine = r.line;
        // The export writes a number first: records that start otherwise
        // (a '#' or nothing) are no export's.
        if (r.cells[0].isEmpty() || r.cells[0].startsWith(QLatin1Char('#')))
            continue;
        QStringList quoted;
        for (const QString& c : r.cells)
            quoted << LedgraTableFiles::Quote(c);
        std::vector<Record> again;
        if (LedgraTableFiles::ParseRecords(quoted.join(QLatin1Char(';')) + QLatin1Char('\n'),
                                           again) ||
            again.size() != 1 || again[0].cells != r.cells)
            std::abort();
    }
    return 0;
}
