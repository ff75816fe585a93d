#pragma once
// The payment page's QR Code: the module matrix as a bitmap of one pixel a
// module (quiet zone of 2 modules), and where it is stretched in the box.

#include <QImage>
#include <QRect>
#include <QString>

namespace QrDraw {
// Dark modules black, light ones white; a null image when the text cannot
// be encoded (too long).
QImage Bitmap(const QString& text);
// The rectangle from the top left corner the bitmap is stretched into: the
// scale is the box's width over the bitmap's when the box is narrower than
// high, else its height over the bitmap's; both sides truncated.
QRect Target(QSize box, QSize bitmap);
// The whole picture: the box white, the bitmap stretched into Target.
QImage Picture(QSize box, const QImage& bitmap);
} // namespace QrDraw
