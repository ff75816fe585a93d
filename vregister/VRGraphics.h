#pragma once
// The virtual register's graphics: the graphics memory (rows of dots loaded
// line by line, in blocks or whole, and the 512-dot buffer), its printing
// with scaling, one-dimensional barcodes drawn as lines or as graphics,
// barcodes drawn by the printer, 2D codes loaded in blocks or from a string,
// and raw dot lines. Whatever reaches the paper goes on the tape as a "dots"
// record: a matrix of dots, each drawn scaleX by scaleY printer dots, at x
// dots from the left edge. The record's data holds the matrix; its text the
// caption followed by the same data in base64, so a reader of the tape's
// listing draws it as well.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class VRStore;

namespace VRGraphics {

inline constexpr char kDots[] = "dots"; // the tape record kind
// Between a dots record's caption and its data in the record's text.
inline constexpr char kDataMark[] = " #";

struct Dots {
    int columns = 0, rows = 0;
    int scaleX = 1, scaleY = 1;
    int x = 0;
    QByteArray bits; // rows of (columns + 7) / 8 bytes, the leftmost dot in bit 0

    static Dots Blank(int columns, int rows);
    int RowBytes() const { return (columns + 7) / 8; }
    bool At(int c, int r) const {
        return (uchar(bits[qsizetype(r) * RowBytes() + c / 8]) >> (c % 8)) & 1;
    }
    void Set(int c, int r) { bits[qsizetype(r) * RowBytes() + c / 8] |= char(1 << (c % 8)); }
    int Width() const { return columns * scaleX; }
    int Height() const { return rows * scaleY; }
};

// The record's data and back; nullopt for data that is no matrix (wrong
// sizes, scales out of 1..255, cut short).
QByteArray Encode(const Dots& d);
std::optional<Dots> Decode(const QByteArray& data);
// The matrix of a record's text (caption, kDataMark, base64 data).
std::optional<Dots> FromText(const QString& text);
// The caption of a record's text, without its data.
QString Caption(const QString& text);

// Puts dots on the paper under a caption ("QR Code: ..."). Returns a result
// code: NoReceiptPaper without paper.
int Print(VRStore& s, const QDateTime& now, const Dots& d, const QString& caption);

} // namespace VRGraphics
