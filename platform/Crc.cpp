#include "platform/Crc.h"

#include <array>

namespace {
// One step of the polynomial for each value of the high byte: every frame in
// both directions is checked, so a byte costs one look-up, not eight shifts.
constexpr std::array<quint16, 256> MakeTable() {
    std::array<quint16, 256> t{};
    for (int b = 0; b < 256; ++b) {
        quint16 crc = quint16(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        t[size_t(b)] = crc;
    }
    return t;
}
constexpr std::array<quint16, 256> kTable = MakeTable();
} // namespace

quint16 CRCCITT16(QByteArrayView data, quint16 crc) {
    for (char ch : data)
        crc = quint16((crc << 8) ^ kTable[size_t(quint8(crc >> 8) ^ quint8(ch))]);
    return crc;
}
