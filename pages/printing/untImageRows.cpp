#include "pages/printing/untImageRows.h"

#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRgbMask = 0x00FFFFFF;

[[noreturn]] void TooLarge(QSize size, qint64 maxPixels) {
    throw EError(Tr("Слишком большое изображение: %1x%2 точек, допустимо не более %3 млн точек")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(QString::number(double(maxPixels) / 1e6, 'g', 6)));
}

[[noreturn]] void Damaged(const QString& fileName) {
    throw EError(
        Tr("Не удалось прочитать изображение \"%1\": файл поврежден или обрезан").arg(fileName));
}

qint64 Pixels(QSize size) {
    return qint64(size.width()) * qint64(size.height());
}

// A decoded picture as 32-bit RGB: what has an alpha channel is laid on white
// paper, so that a transparent pixel prints as nothing whatever colour it
// hides.
QImage OnWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            const auto blend = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            line[x] = qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)));
        }
    }
    return result.convertToFormat(QImage::Format_RGB32);
}

// The picture in a format whose scan lines are QRgb values, without a copy
// when it is one already.
QImage Rgb32(const QImage& image) {
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An empty one-bit picture: index 0 white, index 1 black.
QImage MonoImage(QSize size) {
    QImage result(size, QImage::Format_Mono);
    result.setColorTable({kWhite, kBlack});
    result.fill(0);
    return result;
}

void SetBlack(uchar* line, int x) {
    line[x >> 3] |= uchar(0x80 >> (x & 7));
}

// Marks (0 or 1, one a pixel) packed into a one-bit picture's row, the
// leftmost pixel in bit 7 of the first byte.
void PackRow(const uchar* marks, int width, uchar* out) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Eight marks as one number, mark i in bit 8i; the product gathers
        // them into the top byte, mark i in bit 7 - i.
        quint64 m;
        std::memcpy(&m, marks + x, sizeof m);
        out[x >> 3] = uchar((qFromLittleEndian(m) * 0x8040201008040201ULL) >> 56);
    }
    for (; x < width; ++x)
        if (marks[x])
            SetBlack(out, x);
}

// A colour a monochrome bitmap keeps as white: white alone.
bool IsWhite(QRgb c) {
    return (c & kRgbMask) == kRgbMask;
}

// Bits reversed within a byte: the one-bit picture keeps its leftmost pixel
// in bit 7, a dot row in bit 0.
constexpr std::array<uchar, 256> kReversed = [] {
    std::array<uchar, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= 0x80 >> i;
        t[b] = uchar(r);
    }
    return t;
}();

// True when an uncompressed BMP file is shorter than its headers say: the
// decoder would read it without complaint and leave the missing rows
// undefined. Other formats report a short file themselves.
bool BmpCutShort(QIODevice* device) {
    const QByteArray h = device->peek(34);
    if (h.size() < 34 || !h.startsWith("BM") || device->isSequential())
        return false;
    const auto u32 = [&h](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    const auto u16 = [&h](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    const quint32 compression = u32(30);
    if (u32(14) < 40 || (compression != 0 && compression != 3))
        return false;
    const qint64 width = qint32(u32(18));
    const qint64 height = std::abs(qint64(qint32(u32(22))));
    // Sizes no decoder takes are left to the size check and the decoder.
    constexpr qint64 kLargest = 1 << 24;
    if (width <= 0 || width > kLargest || height > kLargest || u16(28) > 64)
        return false;
    const qint64 rowBytes = (width * u16(28) + 31) / 32 * 4;
    return device->size() - device->pos() < qint64(u32(10)) + rowBytes * height;
}

} // namespace

QImage ReadPicture(QIODevice* device, const QString& fileName, qint64 maxPixels) {
    // Before the reader moves on from the headers.
    const bool cutShort = BmpCutShort(device);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        throw EError(Tr("Файл \"%1\" не является изображением").arg(fileName));
    // The header's size, read before any pixel: a huge picture is refused here.
    const QSize size = reader.size();
    if (size.isValid() && Pixels(size) > maxPixels)
        TooLarge(size, maxPixels);
    if (cutShort)
        Damaged(fileName);
    // A format whose header tells no size is stopped by the reader's own
    // limit, with room for 64-bit pixels.
    const qint64 limitMB = (std::max<qint64>(maxPixels, 1) * 8 + (1 << 20) - 1) >> 20;
    reader.setAllocationLimit(int(std::min<qint64>(limitMB, INT_MAX)));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        Damaged(fileName);
    if (Pixels(image.size()) > maxPixels)
        TooLarge(image.size(), maxPixels);
    return OnWhite(image);
}

QImage LoadPicture(const QString& fileName, qint64 maxPixels) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(Text(TText::FileOpenError, fileName));
    return ReadPicture(&file, fileName, maxPixels);
}

int LineDataLength(int width, int bufferType, bool clip) {
    const int length = bufferType == kExtGraphicsBuffer ? kExtRowBytes : k512RowBytes;
    if (!clip)
        return length;
    return std::min(length, (std::max(width, 0) + 7) / 8);
}

TBytes GetLineData(const QImage& image, int row, int bufferType, bool clip) {
    const int length = LineDataLength(image.width(), bufferType, clip);
    TBytes bytes(length, '\0');
    if (row < 0 || row >= image.height())
        return bytes;
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    const int dots = std::min(image.width(), length * 8);
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        std::array<uchar, k512RowBytes * 8> marks{};
        for (int x = 0; x < dots; ++x)
            marks[size_t(x)] = (line[x] & kRgbMask) == 0;
        // Eight marks as one number, mark i in bit 8i; the product gathers
        // them into the top byte, mark i in bit i.
        for (int k = 0; k * 8 < dots; ++k) {
            quint64 m;
            std::memcpy(&m, marks.data() + 8 * k, sizeof m);
            out[k] = uchar((qFromLittleEndian(m) * 0x0102040810204080ULL) >> 56);
        }
    } else if ((format == QImage::Format_Mono || format == QImage::Format_MonoLSB) &&
               image.colorCount() == 2) {
        // A byte at a time: which of the two indices is black decides.
        const bool black0 = (image.color(0) & kRgbMask) == 0;
        const bool black1 = (image.color(1) & kRgbMask) == 0;
        const uchar* line = image.constScanLine(row);
        const bool msbFirst = format == QImage::Format_Mono;
        for (int k = 0; k * 8 < dots; ++k) {
            const uchar b = msbFirst ? kReversed[line[k]] : line[k];
            out[k] = uchar((black1 ? b : 0) | (black0 ? ~b : 0));
        }
        if (dots % 8)
            out[dots / 8] &= uchar((1 << (dots % 8)) - 1);
    } else {
        for (int x = 0; x < dots; ++x)
            if ((image.pixel(x, row) & kRgbMask) == 0)
                out[x >> 3] |= uchar(1 << (x & 7));
    }
    return bytes;
}

TBytes GetLinesData(const QImage& image, int firstRow, int count, int bufferType, bool clip) {
    const int first = std::max(firstRow, 0);
    const int end = int(std::min<qint64>(qint64(firstRow) + std::max(count, 0), image.height()));
    TBytes bytes;
    if (end <= first)
        return bytes;
    bytes.reserve(qsizetype(end - first) * LineDataLength(image.width(), bufferType, clip));
    for (int row = first; row < end; ++row)
        bytes += GetLineData(image, row, bufferType, clip);
    return bytes;
}

QImage MonochromeByMean(const QImage& image) {
    const QImage src = Rgb32(image);
    const int w = src.width();
    const int h = src.height();
    QImage result = MonoImage(src.size());
    if (w == 0 || h == 0)
        return result;
    std::vector<quint32> brightness(size_t(w), 0);
    const auto fill = [&](int y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each square fits 16 bits: the vector units multiply those fast.
            const quint16 r = quint16(qRed(line[x])), g = quint16(qGreen(line[x])),
                          b = quint16(qBlue(line[x]));
            brightness[size_t(x)] =
                quint32(quint16(r * r)) + quint32(quint16(g * g)) + quint32(quint16(b * b));
        }
    };
    // Sums of at most 16384 brightnesses (each below 2^18) stay in 32 bits.
    qint64 sum = 0;
    for (int y = 0; y < h; ++y) {
        fill(y);
        for (int x0 = 0; x0 < w; x0 += 16384) {
            quint32 part = 0;
            const int x1 = std::min(w, x0 + 16384);
            for (int x = x0; x < x1; ++x)
                part += brightness[size_t(x)];
            sum += part;
        }
    }
    // Below the mean, b < sum / n, is for a whole b the same as
    // b < ceil(sum / n).
    const qint64 n = Pixels(src.size());
    const quint32 threshold = quint32((sum + n - 1) / n);
    std::vector<uchar> dark(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        fill(y);
        for (int x = 0; x < w; ++x)
            dark[size_t(x)] = brightness[size_t(x)] < threshold;
        PackRow(dark.data(), w, result.scanLine(y));
    }
    return result;
}

QImage MonochromeByNeighbours(const QImage& image) {
    const QImage src = Rgb32(image);
    const int w = src.width();
    const int h = src.height();
    QImage result = MonoImage(src.size());
    if (w == 0 || h == 0)
        return result;
    const auto line = [&src](int y) { return reinterpret_cast<const QRgb*>(src.constScanLine(y)); };
    // The inner pixels from the colours as they were: the marks go to the
    // result alone. Three rows of levels roll down the picture, with the
    // sums of three neighbouring levels of each.
    std::vector<int> levels(size_t(3) * size_t(w));
    std::vector<int> triples(size_t(3) * size_t(w));
    std::vector<uchar> dark(static_cast<size_t>(w));
    const auto fill = [&](int y) {
        int* l = levels.data() + size_t(y % 3) * size_t(w);
        int* t = triples.data() + size_t(y % 3) * size_t(w);
        const QRgb* s = line(y);
        for (int x = 0; x < w; ++x)
            l[x] = qRed(s[x]) + qGreen(s[x]) + qBlue(s[x]);
        for (int x = 1; x + 1 < w; ++x)
            t[x] = l[x - 1] + l[x] + l[x + 1];
    };
    if (h >= 3) {
        fill(0);
        fill(1);
    }
    for (int y = 1; y + 1 < h; ++y) {
        fill(y + 1);
        const int* up = triples.data() + size_t((y - 1) % 3) * size_t(w);
        const int* mid = levels.data() + size_t(y % 3) * size_t(w);
        const int* down = triples.data() + size_t((y + 1) % 3) * size_t(w);
        // The first column is set below; the last stays white.
        dark[0] = 0;
        dark[size_t(w - 1)] = 0;
        for (int x = 1; x + 1 < w; ++x)
            dark[size_t(x)] = up[x] + down[x] + mid[x - 1] + mid[x + 1] > 8 * mid[x];
        PackRow(dark.data(), w, result.scanLine(y));
    }
    // The first row and the first column keep their colours, as a
    // monochrome bitmap holds them; the last row stays white.
    for (int x = 0; x < w; ++x)
        if (!IsWhite(line(0)[x]))
            SetBlack(result.scanLine(0), x);
    for (int y = 1; y < h; ++y)
        if (!IsWhite(line(y)[0]))
            SetBlack(result.scanLine(y), 0);
    return result;
}

int RowsPerCommand(int maxCmdLength, int overhead, int rowLength) {
    if (rowLength <= 0)
        return 1;
    return std::max(1, (maxCmdLength - overhead) / rowLength);
}

QList<TRowBlock> SplitRows(int rows, int rowsPerCommand) {
    const int step = std::max(rowsPerCommand, 1);
    QList<TRowBlock> blocks;
    for (int first = 0, count = 0; first < rows; first += count) {
        count = std::min(step, rows - first);
        blocks.append({first, count, first + count == rows});
    }
    return blocks;
}
