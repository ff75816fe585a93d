#pragma once
// The register's firmware image: a 64-byte header naming the model, the
// version, build and date it brings, with a CRC-32 of the body that follows.
// Little-endian throughout:
//
//   offset size
//    0     4    magic "VXFW"
//    4     2    header format (1)
//    6     2    model id the image is built for (UModel)
//    8     4    build number
//   12     4    body size in bytes
//   16     4    CRC-32 (IEEE 802.3) of the body
//   20    16    version text (ASCII, padded with zero bytes), e.g. "C.2"
//   36     8    date of the build, "YYYYMMDD"
//   44    16    zero
//   60     4    CRC-32 of bytes 0..59
//   64     n    body

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace VRFirmwareImage {

inline constexpr int kHeaderSize = 64;
// The largest body a register takes: its flash.
inline constexpr qint64 kMaxBody = 8 * 1024 * 1024;

struct Header {
    int modelId = 0;
    QString version;
    int build = 0;
    QDate date;
    quint32 bodySize = 0;
    quint32 bodyCrc = 0;
};

// CRC-32 (IEEE 802.3); pass the previous result to go on over more data.
quint32 Crc32(QByteArrayView data, quint32 crc = 0);

// The header of an image; nullopt with the reason (Russian) when the bytes are
// no header of ours.
std::optional<Header> ParseHeader(QByteArrayView bytes, QString* why = nullptr);
// A whole image: the header, the body's size and its CRC.
std::optional<Header> Parse(QByteArrayView image, QString* why = nullptr);
// An image of the body for the header's model, version, build and date (the
// size and CRC are computed).
QByteArray Build(const Header& h, QByteArrayView body);

} // namespace VRFirmwareImage
