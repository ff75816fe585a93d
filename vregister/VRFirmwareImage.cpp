/*
 * Reads, checks and writes the firmware image laid out in the header. ParseHeader checks the
 * length, magic, format and header CRC before it takes any field, then rejects an empty version, a
 * bad date or a body that is zero or over kMaxBody. Parse also checks the body's size and CRC
 * against the header. Build writes the same layout, so Parse accepts its output when the header
 * has a version and a valid date and the body has 1 to kMaxBody bytes. Every CRC goes through
 * Crc32 and one shared lookup table, and failure reasons come back as translatable texts.
 */
#include "vregister/VRFirmwareImage.h"

#include "platform/Translation.h"

#include <QtEndian>
#include <array>

namespace VRFirmwareImage {

namespace {
constexpr char kMagic[] = "VXFW";
constexpr int kFormat = 1;
constexpr int kVersionOffset = 20, kVersionSize = 16, kDateOffset = 36, kDateSize = 8;
constexpr int kHeaderCrcOffset = 60;

// Built once on first use. Each entry is the CRC of one byte after eight shift steps.
const std::array<quint32, 256>& Table() {
    static const std::array<quint32, 256> t = [] {
        std::array<quint32, 256> a{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            a[i] = c;
        }
        return a;
    }();
    return t;
}

quint32 Le32(QByteArrayView b, int at) {
    return qFromLittleEndian<quint32>(b.data() + at);
}

// Returning nullopt_t lets every failure be written as return Fail(...) in functions returning
// optional<Header>; why may be null.
std::nullopt_t Fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return std::nullopt;
}
} // namespace

// Inverting on entry and on exit lets a finished result be passed back in: Crc32(b, Crc32(a))
// equals the CRC of a followed by b.
quint32 Crc32(QByteArrayView data, quint32 crc) {
    const auto& t = Table();
    crc = ~crc;
    for (char ch : data)
        crc = t[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<Header> ParseHeader(QByteArrayView b, QString* why) {
    if (b.size() < kHeaderSize)
        return Fail(why, QString::fromUtf8(LedgraTrNoop("файл короче заголовка прошивки")));
    if (QByteArrayView(b.data(), 4) != QByteArrayView(kMagic, 4))
        return Fail(why, QString::fromUtf8(LedgraTrNoop("файл не является образом прошивки")));
    if (qFromLittleEndian<quint16>(b.data() + 4) != kFormat)
        return Fail(why, QString::fromUtf8(LedgraTrNoop("неизвестный формат образа прошивки")));
    // The header CRC covers bytes 0 to 59 and is checked before any field is read, so a damaged
    // header yields no values.
    if (Crc32(b.first(kHeaderCrcOffset)) != Le32(b, kHeaderCrcOffset))
        return Fail(why, QString::fromUtf8(LedgraTrNoop("заголовок прошивки повреждён")));
    Header h;
    h.modelId = qFromLittleEndian<quint16>(b.data() + 6);
    h.build = int(Le32(b, 8));
    h.bodySize = Le32(b, 12);
    h.bodyCrc = Le32(b, 16);
    QByteArray version(b.data() + kVersionOffset, kVersionSize);
    // The version ends at its first zero byte; with none, all 16 bytes are kept.
    version.truncate(version.indexOf('\0') < 0 ? kVersionSize : version.indexOf('\0'));
    h.version = QString::fromLatin1(version);
    h.date = QDate::fromString(QString::fromLatin1(b.data() + kDateOffset, kDateSize),
                               QStringLiteral("yyyyMMdd"));
    if (h.version.isEmpty() || !h.date.isValid() || h.bodySize == 0 || h.bodySize > kMaxBody)
        return Fail(why,
                    QString::fromUtf8(LedgraTrNoop("заголовок прошивки содержит неверные данные")));
    return h;
}

std::optional<Header> Parse(QByteArrayView image, QString* why) {
    auto h = ParseHeader(image, why);
    if (!h)
        return std::nullopt;
    // Both sides are compared as qint64, so any 32-bit body size compares without overflow.
    if (image.size() - kHeaderSize != qint64(h->bodySize))
        return Fail(why, QString::fromUtf8(
                             LedgraTrNoop("размер файла не совпадает с заголовком прошивки")));
    if (Crc32(image.sliced(kHeaderSize)) != h->bodyCrc)
        return Fail(why,
                    QString::fromUtf8(LedgraTrNoop("контрольная сумма прошивки не совпадает")));
    return h;
}

QByteArray Build(const Header& h, QByteArrayView body) {
    // The buffer starts zeroed, so the reserved bytes and any unused version bytes stay zero.
    QByteArray out(kHeaderSize, '\0');
    char* p = out.data();
    memcpy(p, kMagic, 4);
    qToLittleEndian<quint16>(kFormat, p + 4);
    qToLittleEndian<quint16>(quint16(h.modelId), p + 6);
    qToLittleEndian<quint32>(quint32(h.build), p + 8);
    qToLittleEndian<quint32>(quint32(body.size()), p + 12);
    qToLittleEndian<quint32>(Crc32(body), p + 16);
    // A version longer than 16 bytes is cut, and one of exactly 16 has no terminator, which
    // ParseHeader accepts.
    const QByteArray version = h.version.toLatin1().left(kVersionSize);
    memcpy(p + kVersionOffset, version.constData(), size_t(version.size()));
    memcpy(p + kDateOffset, h.date.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData(),
           kDateSize);
    // The header CRC is written last because it covers every field before it.
    qToLittleEndian<quint32>(Crc32(QByteArrayView(out).first(kHeaderCrcOffset)),
                             p + kHeaderCrcOffset);
    out.append(body.data(), body.size());
    return out;
}

} // namespace VRFirmwareImage
