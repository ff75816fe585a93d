/*
 * Renders bytes as the hex text of the dump viewer: whole lines per block, or a grid of one-byte
 * cells with row offsets and column headers, all sixteen bytes wide.
 */
#include "pages/service2/untDumpFormat.h"

#include "driver/BinUtils.h"

QStringList DumpBlockLines(const QByteArray& block) {
    QStringList lines;
    for (qsizetype i = 0; i < block.size(); i += kDumpBytesPerLine)
        lines << StrToHex(block.mid(i, kDumpBytesPerLine), true);
    return lines;
}

TDumpGrid DumpGrid(const QByteArray& bytes) {
    TDumpGrid g;
    const qsizetype rows =
        qMax<qsizetype>(1, (bytes.size() + kDumpBytesPerLine - 1) / kDumpBytesPerLine);
    for (qsizetype r = 0; r < rows; ++r) {
        const qint64 offset = qint64(r) * kDumpBytesPerLine;
        // Six upper-case hex digits: the third row is headed 000020.
        g.offsets << QStringLiteral("%1").arg(offset, 6, 16, QLatin1Char('0')).toUpper();
        QStringList row;
        for (int c = 0; c < kDumpBytesPerLine; ++c) {
            const qint64 i = offset + c;
            row << (i < bytes.size() ? StrToHex(bytes.mid(i, 1)) : QString());
        }
        g.cells << row;
    }
    return g;
}

QStringList DumpColumnHeaders() {
    QStringList h;
    for (int c = 0; c < kDumpBytesPerLine; ++c)
        h << QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    return h;
}
