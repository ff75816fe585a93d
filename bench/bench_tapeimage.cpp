// The paper tape drawn as an image: a tape of 1,000 text lines and 20 QR
// Codes rendered one dot a pixel, against drawing the same lines and the same
// modules straight into a QImage with a QPainter (goal: at most 2x).

#include "bench/BenchTiming.h"
#include "vregister/VRGraphics.h"
#include "vregister/VRTapeImage.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <cstdio>

namespace {

// The tape is 576 dots wide: 1,000 text lines and 20 QR Codes. Lines use 24-dot cells of 12-dot
// characters, and each QR module is drawn as 4 by 4 dots.
constexpr int kWidth = 576;
constexpr int kLines = 1000;
constexpr int kCodes = 20;
constexpr int kLineHeight = 24; // font 1's cell
constexpr int kCharWidth = 12;
constexpr int kModule = 4;

volatile qint64 gSink = 0; // keeps the compiler from dropping the work

template <typename F> double MeanMillis(F&& f) {
    // The timing helper reports microseconds, so dividing by 1000 gives milliseconds.
    return BestMeanMicros(f, 1, 5, 3) / 1000.0;
}

// The font number is ignored. Every font gets the same metrics, so Render lays lines out in the
// same 24-dot cells that Direct draws.
std::optional<VRPrinter::FontMetrics> Cells(int) {
    return VRPrinter::FontMetrics{kWidth, kCharWidth, kLineHeight};
}

QString LineText(int i) {
    return QStringLiteral("Товар %1 ................ 1 x %2.00").arg(i, 4).arg(i % 97 + 1);
}

VRGraphics::Dots Qr(int i) {
    // Width and height 0 let the writer choose the code's own size.
    const auto m =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
            .encode(QStringLiteral("https://check.example/?n=%1&s=100.00").arg(i).toStdWString(), 0,
                    0);
    auto d = VRGraphics::Dots::Blank(m.width(), m.height());
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.get(x, y))
                d.Set(x, y);
    // Each module becomes 4 by 4 dots, and x centres the code in the tape width.
    d.scaleX = d.scaleY = kModule;
    d.x = (kWidth - d.Width()) / 2;
    return d;
}

std::vector<VRPrinter::TapeRecord> Tape(const std::vector<VRGraphics::Dots>& codes) {
    std::vector<VRPrinter::TapeRecord> tape;
    for (int i = 0; i < kLines; ++i) {
        VRPrinter::TapeRecord r;
        r.kind = VRPrinter::kLine;
        r.font = 1;
        r.text = LineText(i);
        tape.push_back(r);
        // kLines / kCodes is 50, so this holds at i = 49, 99, ... 999. That gives 20 codes, one
        // after every 50th line, the last one after the final line.
        if (i % (kLines / kCodes) == kLines / kCodes - 1) {
            VRPrinter::TapeRecord q;
            q.kind = VRGraphics::kDots;
            q.data = VRGraphics::Encode(codes[size_t(tape.size()) % codes.size()]);
            tape.push_back(q);
        }
    }
    return tape;
}

// The baseline: each line drawn as one string, each module as one rectangle.
QImage Direct(const std::vector<VRGraphics::Dots>& codes, int height) {
    // The height comes from Render's own output, so both images have the same size.
    QImage img(kWidth, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The pixel size is 24 * 4 / 5 = 19, which leaves room inside each 24-pixel cell.
    f.setPixelSize(kLineHeight * 4 / 5);
    p.setFont(f);
    int y = 0, code = 0;
    for (int i = 0; i < kLines; ++i) {
        p.drawText(QRect(0, y, kWidth, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter, LineText(i));
        y += kLineHeight;
        if (i % (kLines / kCodes) == kLines / kCodes - 1) {
            const auto& d = codes[size_t(code++) % codes.size()];
            // Each dark module is one 4 by 4 rectangle, placed from the code's centring offset.
            for (int r = 0; r < d.rows; ++r)
                for (int c = 0; c < d.columns; ++c)
                    if (d.At(c, r))
                        p.fillRect(d.x + c * kModule, y + r * kModule, kModule, kModule, Qt::black);
            y += d.Height();
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    // With no platform set, the offscreen one lets the benchmark run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<VRGraphics::Dots> codes;
    for (int i = 0; i < kCodes; ++i)
        codes.push_back(Qr(i));
    const auto tape = Tape(codes);
    // This first render is made only to learn the tape's height for Direct.
    const int height = VRTapeImage::Render(tape, kWidth, Cells).height();
    // Adding each result's height into the volatile sink keeps the work from being dropped.
    const double direct = MeanMillis([&] { gSink = gSink + Direct(codes, height).height(); });
    const double render =
        MeanMillis([&] { gSink = gSink + VRTapeImage::Render(tape, kWidth, Cells).height(); });
    std::printf("tape        %d lines, %d QR Codes, %dx%d dots\n", kLines, kCodes, kWidth, height);
    std::printf("direct      %8.2f ms\n", direct);
    std::printf("render      %8.2f ms  %.2fx  (goal: at most 2x)\n", render, render / direct);
    // The exit code is 0 only when rendering takes at most twice the direct drawing time.
    return render / direct <= 2.0 ? 0 : 1;
}
