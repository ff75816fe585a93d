#pragma once
// How dumped bytes are shown: a block as lines of hex, and the viewer's grid
// of sixteen bytes a row headed by the row's offset.

#include <QByteArray>
#include <QList>
#include <QStringList>

inline constexpr int kDumpBytesPerLine = 16;

// "0A 01 FF " per line of sixteen bytes: two upper-case digits and a blank a
// byte.
QStringList DumpBlockLines(const QByteArray& block);

struct TDumpGrid {
    QStringList offsets;      // "000000", "000010", ...
    QList<QStringList> cells; // sixteen a row; empty past the end
};
// At least one row, also for no bytes.
TDumpGrid DumpGrid(const QByteArray& bytes);
// The column headers "00" to "0F".
QStringList DumpColumnHeaders();
