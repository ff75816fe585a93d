// A table file imported whole into the register: whatever the file holds,
// an import that fails leaves every cell the file names as it was.
#include "driver/LedgraTypes.h"
#include "fuzz/FuzzSupport.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraSettings.h"
#include "ledgra/LedgraTableFiles.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <vector>

using P = PropertyId;

namespace {

struct Cell {
    int table, row, field;
};

// The cells the file's records name, as far as they name one.
std::vector<Cell> NamedCells(const QString& text) {
    std::vector<LedgraTableFiles::Record> records;
    std::vector<Cell> cells;
    if (LedgraTableFiles::ParseRecords(text, records))
        return cells;
    for (const auto& r : records) {
        if (r.cells.size() < 3)
            continue;
        bool ok[3];
        const Cell c{r.cells[0].toInt(&ok[0]), r.cells[1].toInt(&ok[1]), r.cells[2].toInt(&ok[2])};
        if (ok[0] && ok[1] && ok[2])
            cells.push_back(c);
    }
    return cells;
}

// What reading each cell gives: its result code and both values.
QVariantList Read(TLedgraComponent& d, const std::vector<Cell>& cells) {
    QVariantList out;
    for (const Cell& c : cells) {
        d.Set(P::TableNumber, c.table);
        d.Set(P::RowNumber, c.row);
        d.Set(P::FieldNumber, c.field);
        d.Set(P::ValueOfFieldInteger, 0);
        d.Set(P::ValueOfFieldString, QString());
        out << d.Invoke(MethodId::ReadTable) << d.Get(P::ValueOfFieldInteger)
            << d.Get(P::ValueOfFieldString);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_tableimport";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const std::shared_ptr<TLedgraComponent> comp = [] {
        Fuzz::DataDir();
        auto c = std::make_shared<TLedgraComponent>();
        c->Set(P::ConnectionType, LedgraSettings::kEmbedded);
        c->Set(P::Password, 30);
        return c;
    }();
    static int writes = 0;
    static const bool hooked = [] {
        LedgraTableFiles::SetBeforeWriteHook([](int) { ++writes; });
        return true;
    }();
    (void)hooked;

    const QByteArray bytes = Fuzz::AsBytes(data, size);
    const std::vector<Cell> cells = NamedCells(QString::fromUtf8(bytes));
    const QVariantList before = Read(*comp, cells);
    const QString file = Fuzz::DataDir() + QStringLiteral("/import.csv");
    Fuzz::WriteFile(file, bytes);
    writes = 0;
    const auto result = LedgraTableFiles::Import(*comp, file);
    // Cells change only by the import's writes: a refused file wrote none,
    // a failed write had the cells written before it put back.
    if (result.code != 0 && writes > 0 && Read(*comp, cells) != before)
        std::abort();
    return 0;
}
