#pragma once
// The register's memories read out by the dump commands: a request names the
// memory and gives its number of blocks, each data call gives the next block,
// and an interruption ends the stream. A memory's content is fixed by the
// register's identity and firmware, so two dumps compare equal; the clock's
// memory holds the running clock.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class VRStore;

namespace VRDump {
struct Region {
    int code;
    const char* name;
    int blocks;
};
// The memory of a device code, or nullptr.
const Region* FindRegion(int code);
// Block `index` of a memory (kBlockSize bytes); empty past its end.
QByteArray Block(VRStore& s, const QDateTime& now, const Region& r, int index);
} // namespace VRDump
