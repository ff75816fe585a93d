// A 2000x2000 picture into the dot rows of the 512-dot buffer against one
// plain pass over its pixels (the sum of every pixel's red, green and blue),
// all in memory:
//   rows        GetLineData of every row, as the loading methods take them
//               (goal: at most 3x); a row holds the first 512 pixels alone;
//   mean+rows   "Монохромизировать1" over the whole picture, then the rows;
//   neigh+rows  "Монохромизировать2" over the whole picture, then the rows.
#include "bench/BenchTiming.h"
#include "pages/printing/untImageRows.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kSide = 2000;
constexpr int kWarmUp = 2;
constexpr int kBatches = 7;
constexpr int kRuns = 5;

// Keeps the compiler from dropping the work.
volatile qint64 gSink = 0;

// Milliseconds of one run of f (see BestMeanMicros).
template <typename F> double MeanMillis(F&& f) {
    return BestMeanMicros(f, kWarmUp, kBatches, kRuns) / 1000.0;
}

// A photograph-like picture: smooth gradients with a pattern on them.
QImage Picture() {
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            line[x] = qRgb((x * 255) / kSide, (y * 255) / kSide, ((x ^ y) & 0x3F) * 4);
    }
    return image;
}

void PlainPass(const QImage& image) {
    qint64 sum = 0;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int rowSum = 0; // at most 2000 x 765
        for (int x = 0; x < w; ++x)
            rowSum += qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
        sum += rowSum;
    }
    gSink = gSink + sum;
}

void Rows(const QImage& image) {
    qint64 n = 0;
    for (int row = 0; row < image.height(); ++row)
        n += GetLineData(image, row, 1, false).size();
    gSink = gSink + n;
}

} // namespace

int main() {
    const QImage image = Picture();
    const double plain = MeanMillis([&] { PlainPass(image); });
    const double rows = MeanMillis([&] { Rows(image); });
    const double mean = MeanMillis([&] { Rows(MonochromeByMean(image)); });
    const double neighbours = MeanMillis([&] { Rows(MonochromeByNeighbours(image)); });
    std::printf("picture     %dx%d\n", kSide, kSide);
    std::printf("plain pass  %8.2f ms\n", plain);
    std::printf("rows        %8.2f ms  %.2fx  (goal: at most 3x)\n", rows, rows / plain);
    std::printf("mean+rows   %8.2f ms  %.2fx\n", mean, mean / plain);
    std::printf("neigh+rows  %8.2f ms  %.2fx\n", neighbours, neighbours / plain);
    return rows / plain <= 3.0 ? 0 : 1;
}
