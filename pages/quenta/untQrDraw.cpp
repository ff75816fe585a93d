/*
 * Encodes text into a QR Code with ZXing and draws it: Bitmap turns the module matrix into one
 * black or white pixel a module, Target scales that from the box's top left, and Picture paints it
 * onto a white box without smoothing, so the modules keep sharp edges.
 */
#include "pages/quenta/untQrDraw.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace QrDraw {

namespace {
constexpr int kQuietZone = 2;
}

QImage Bitmap(const QString& text) {
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setMargin(kQuietZone);
        // Any exception from encoding ends in the null image below.
        const ZXing::BitMatrix m = writer.encode(text.toStdWString(), 0, 0);
        // One pixel a module: as wide as the matrix has rows, as high as it
        // has columns (a QR Code is square).
        QImage image(m.height(), m.width(), QImage::Format_RGB32);
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                image.setPixel(x, y, m.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return image;
    } catch (const std::exception&) {
        return {};
    }
}

QRect Target(QSize box, QSize bitmap) {
    if (bitmap.isEmpty())
        return {};
    // A 30-pixel bitmap in a 240×240 box: s = 8, so Target is 0, 0, 240, 240.
    const double s = box.width() < box.height() ? double(box.width()) / bitmap.width()
                                                : double(box.height()) / bitmap.height();
    return {0, 0, int(s * bitmap.width()), int(s * bitmap.height())};
}

QImage Picture(QSize box, const QImage& bitmap) {
    QImage picture(box, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!bitmap.isNull()) {
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(Target(box, bitmap.size()), bitmap);
    }
    return picture;
}

} // namespace QrDraw
