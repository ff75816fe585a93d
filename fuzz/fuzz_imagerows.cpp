// A picture file is outside input: whatever its bytes, loading it gives a
// picture within the size limit or a message, and the page's conversions
// and dot rows work on any picture that loads.
#include "pages/printing/untImageRows.h"
#include "platform/LedgraErrors.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
// Small enough to keep each run quick; the limit itself is what is tried.
constexpr qint64 kFuzzMaxPixels = 1'000'000;

void CheckRows(const QImage& image) {
    for (const int bufferType : {kExtGraphicsBuffer, 1})
        for (const bool clip : {false, true}) {
            const int length = LineDataLength(image.width(), bufferType, clip);
            if (length < 0 || length > k512RowBytes)
                std::abort();
            for (int row = 0; row < std::min(image.height(), 64); ++row)
                if (GetLineData(image, row, bufferType, clip).size() != length)
                    std::abort();
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
    try {
        image = ReadPicture(&buffer, QStringLiteral("fuzz"), kFuzzMaxPixels);
    } catch (const EError&) {
        return 0;
    }
    if (image.isNull() || qint64(image.width()) * image.height() > kFuzzMaxPixels)
        std::abort();
    CheckRows(image);
    const QImage mean = MonochromeByMean(image);
    const QImage neighbours = MonochromeByNeighbours(image);
    if (mean.size() != image.size() || neighbours.size() != image.size())
        std::abort();
    CheckRows(mean);
    CheckRows(neighbours);
    const int rows = image.height();
    int covered = 0;
    for (const TRowBlock& b :
         SplitRows(rows, RowsPerCommand(int(size % 300), k512BlockOverhead,
                                        LineDataLength(image.width(), 1, true))))
        covered += b.count;
    if (covered != rows)
        std::abort();
    return 0;
}
