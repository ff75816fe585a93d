#pragma once
// The picture work of the image printing page, apart from its widgets:
// loading a picture file safely, the two black-and-white conversions, the
// rows of dot bytes the page sends to the register, and the arithmetic of
// its loading methods.

#include "driver/BinUtils.h"

#include <QImage>
#include <QList>
#include <QString>

class QIODevice;

// The page's "Графический буфер:" combo: index 0 is the extended graphics
// buffer, 40 bytes (320 dots) a row; any other index the 512-dot buffer,
// 64 bytes a row.
inline constexpr int kExtGraphicsBuffer = 0;
inline constexpr int kExtRowBytes = 40;
inline constexpr int k512RowBytes = 64;
// "Загрузка изображения" loads at most this many rows, one a command.
inline constexpr int kMaxLoadLines = 200;
// The bytes of a block command besides its rows: the extended block loading
// (LoadLineDataEx) and the 512-dot buffer loading (LoadGraphics512).
inline constexpr int kExtBlockOverhead = 10;
inline constexpr int k512BlockOverhead = 12;

// The largest picture the page opens, in pixels (16 megapixels, 64 MB once
// decoded). The register prints at most 512 dots a row, so a larger picture
// is no use, and its decoding alone could exhaust the memory.
inline constexpr qint64 kMaxPicturePixels = 16'000'000;

// A picture file for printing, decoded into 32-bit RGB; transparent parts
// lie on white paper. The format and the size are read from the header
// first: a file that is no picture, is damaged or cut short, or is larger
// than maxPixels raises EError with a message for the operator, before any
// pixel is decoded where the header tells the size.
QImage LoadPicture(const QString& fileName, qint64 maxPixels = kMaxPicturePixels);
// The same from an open device; fileName only names it in the messages.
QImage ReadPicture(QIODevice* device, const QString& fileName,
                   qint64 maxPixels = kMaxPicturePixels);

// Bytes of a row for a buffer type (40 or 64); with clip, no more than the
// bytes that hold a picture width dots.
int LineDataLength(int width, int bufferType, bool clip);
// The dot bytes of one pixel row. Byte k holds the pixels x = 8k to 8k + 7,
// the leftmost in bit 0; a bit is set when its pixel is exactly black (red,
// green and blue 0). Pixels beyond the row's bytes are cut off, bytes
// beyond the picture's width stay 0; a row outside the picture is all 0.
TBytes GetLineData(const QImage& image, int row, int bufferType, bool clip);
// count rows from firstRow (0-based) one after another, as a block command
// carries them; rows past the picture's end are left out.
TBytes GetLinesData(const QImage& image, int firstRow, int count, int bufferType, bool clip);

// The two black-and-white conversions of the page; both return a one-bit
// picture (index 0 white, 1 black) and leave the given one as it was.
// "Монохромизировать1": a pixel whose brightness (R² + G² + B²) is below
// the mean brightness of the picture turns black, any other white; a
// uniform picture turns all white.
QImage MonochromeByMean(const QImage& image);
// "Монохромизировать2": an inner pixel turns black when the levels
// (R + G + B) of its eight neighbours add up to more than 8 times its own,
// else white; the last column and the last row turn white. The first
// column and the first row keep their colours, which the one-bit picture
// then holds as a monochrome bitmap does: white stays white, any other
// colour turns black.
QImage MonochromeByNeighbours(const QImage& image);

// Rows a block command carries: the command's room after its overhead,
// divided by the row length, and at least one, so that a loading loop
// always advances, also on a device that reports a very short command
// (the device then refuses the block, and the operator is asked).
int RowsPerCommand(int maxCmdLength, int overhead, int rowLength);

// One block command of a loading loop: rows first to first + count - 1
// (0-based); last marks the block that ends the picture.
struct TRowBlock {
    int first = 0;
    int count = 0;
    bool last = false;
    bool operator==(const TRowBlock&) const = default;
};
// rows split into blocks of rowsPerCommand rows (at least one each), the
// last block shorter; no blocks for no rows.
QList<TRowBlock> SplitRows(int rows, int rowsPerCommand);
