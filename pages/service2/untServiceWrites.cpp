/*
 * Builds the ordered write lists of the two print layouts: four layout fields of tables 1 and 17,
 * then fonts for fields 1 to 24 of table 8, taken from a per-layout function.
 */
#include "pages/service2/untServiceWrites.h"

namespace {
constexpr int kTypeTable = 1, kFontTable = 8, kRegionalTable = 17;
constexpr int kFontFields = 24;

// The layout fields of tables 1 and 17, then every font of table 8.
QList<TTableWrite> FormWrites(int itemFormat, int lineSpacing, int receiptForm,
                              int (*font)(int field)) {
    // Fields 18 and 56 of table 17 both take the receipt form value.
    QList<TTableWrite> w{{kTypeTable, 16, itemFormat},
                         {kTypeTable, 29, lineSpacing},
                         {kRegionalTable, 18, receiptForm},
                         {kRegionalTable, 56, receiptForm}};
    for (int f = 1; f <= kFontFields; ++f)
        w.append({kFontTable, f, font(f)});
    return w;
}
} // namespace

QList<TTableWrite> ClassicFormWrites() {
    return FormWrites(1, 4, 0, [](int f) { return f == 18 ? 2 : f == 24 ? 5 : 1; });
}

QList<TTableWrite> CompactFormWrites() {
    return FormWrites(3, 2, 6, [](int f) { return f == 1 ? 1 : f == 18 ? 4 : 5; });
}
