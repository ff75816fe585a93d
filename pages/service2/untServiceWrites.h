#pragma once
// The ready-made settings of the extended service page: which table fields a
// button writes, in order, and whether the write needs the service password.

#include <QList>

struct TTableWrite {
    int table;
    int field;
    int value;
    friend bool operator==(const TTableWrite&, const TTableWrite&) = default;
};

// Print layouts: the classic and the compact receipt form.
QList<TTableWrite> ClassicFormWrites();
QList<TTableWrite> CompactFormWrites();

// The technological table's fields the page sets with the service password.
namespace ServiceField {
inline constexpr int kTable = 10;
enum : int {
    TapeWidth = 7,
    FnTimeout = 10,
    PaperSensor = 11,
    FnWorkaround = 14,
    Logging = 15,
};
} // namespace ServiceField
