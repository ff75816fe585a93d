/*
 * Serves the dump commands over a fixed table of memory regions, each with a device code, a
 * display name and a block count. A request opens a stream over one region, each data call hands
 * out the next block, and an interruption closes it. The open stream lives in the store as three
 * keys (device, block count, next block), and kNoDevice marks that none is open. Clock blocks
 * carry the current time in BCD. Every other block is hashed from the register's identity and
 * firmware, so one register and firmware give the same bytes on every dump.
 */
#include "vregister/VRDump.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRState.h"

#include <QCryptographicHash>
#include <iterator>

namespace {
using P = PropertyId;
using namespace VRState;
namespace D = Ledgra::DumpDevice;

// Each entry gives a device code, the name returned to the caller and the number of blocks;
// FindRegion scans in this order.
constexpr VRDump::Region kRegions[] = {
    {D::FiscalMemoryCheck, "Стационарная проверка ФП", 4},
    {D::FiscalMemory1, "Накопитель ФП1", 256},
    {D::FiscalMemory2, "Накопитель ФП2", 256},
    {D::Clock, "Часы", 1},
    {D::NonVolatile, "Энергонезависимая память", 64},
    {D::FiscalProcessor, "Процессор ФП / Память программ ФП", 128},
    {D::ProgramMemory, "Память программ", 512},
    {D::Ram, "Оперативная память", 128},
    {D::FileSystemImage, "Образ файловой системы", 256},
    {D::SystemImage, "Образ uLinux", 256},
    {D::Executable, "Исполняемый файл ПО", 512},
    {D::SecureProgramMemory, "Память программ КЯ", 64},
};

// No stream is open.
constexpr int kNoDevice = -1;

// Resetting the device to kNoDevice makes GetData's region lookup fail, so later data calls answer
// NoData.
void CloseStream(VRStore& s) {
    s.Set({{Key::kDumpDevice, kNoDevice}, {Key::kDumpCount, 0}, {Key::kDumpNext, 0}});
}

// Packs two decimal digits into one byte, tens in the high nibble: 37 gives 0x37; a hundreds digit
// is dropped by the modulo.
QByteArray Bcd(int value) {
    return QByteArray(1, char(((value / 10) % 10) << 4 | (value % 10)));
}

// An unknown device code answers BadParameters and leaves any open stream as it was.
int DampRequest(VRContext& c) {
    const VRDump::Region* r = VRDump::FindRegion(c.InInt(P::DeviceCode));
    if (!r)
        return int(RC::BadParameters);
    // A new request replaces a stream still open.
    c.Store.Set({{Key::kDumpDevice, r->code}, {Key::kDumpCount, r->blocks}, {Key::kDumpNext, 0}});
    c.Out(P::DataBlockNumber, r->blocks);
    c.Out(P::DeviceCodeDescription, QString::fromUtf8(r->name));
    return 0;
}

int GetData(VRContext& c) {
    // With no stream open the stored device is kNoDevice, which no region has.
    const VRDump::Region* r = VRDump::FindRegion(int(c.Store.GetInt(Key::kDumpDevice, kNoDevice)));
    if (!r)
        return int(RC::NoData);
    const int next = int(c.Store.GetInt(Key::kDumpNext));
    // Past the memory's end: refused, and the stream is over.
    if (next >= c.Store.GetInt(Key::kDumpCount)) {
        CloseStream(c.Store);
        return int(RC::NoData);
    }
    c.Store.Set(Key::kDumpNext, next + 1);
    c.Out(P::DataBlockNumber, next);
    // fromLatin1 turns each byte into one character, so binary block bytes travel unchanged in the
    // string.
    c.Out(P::DataBlock, QString::fromLatin1(VRDump::Block(c.Store, c.Now(), *r, next)));
    return 0;
}

int InterruptDataStream(VRContext& c) {
    CloseStream(c.Store);
    return 0;
}

} // namespace

namespace VRDump {

const Region* FindRegion(int code) {
    for (const Region& r : kRegions)
        if (r.code == code)
            return &r;
    return nullptr;
}

QByteArray Block(VRStore& s, const QDateTime& now, const Region& r, int index) {
    constexpr int kSize = D::kBlockSize;
    if (index < 0 || index >= r.blocks)
        return {};
    if (r.code == D::Clock) {
        // Seconds, minutes, hours, day, month, year in BCD, the rest zero.
        const QTime t = now.time();
        const QDate d = now.date();
        QByteArray b = Bcd(t.second()) + Bcd(t.minute()) + Bcd(t.hour()) + Bcd(d.day()) +
                       Bcd(d.month()) + Bcd(d.year() % 100);
        // Pads the six time bytes with zero bytes up to the block size.
        b.resize(kSize, '\0');
        return b;
    }
    // The memory follows from the register's identity and firmware: a
    // header in the first block, then bytes derived block by block.
    const VRProfileInfo& p = VRProfile::Current(s);
    // Region code, serial, firmware version and build joined by blanks; a firmware update changes
    // every block after it.
    const QByteArray identity = QByteArray::number(r.code) + ' ' +
                                s.GetStr(Key::kSerial).toLatin1() + ' ' + p.softVersion.toLatin1() +
                                ' ' + QByteArray::number(p.softBuild);
    QByteArray b;
    // Only block 0 starts with the readable identity text; the hash that follows it is cut by the
    // final resize if it overruns the block.
    if (index == 0)
        b = identity.left(kSize);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(identity);
    // Hashing the index with the identity makes each block differ from its neighbours yet repeat
    // exactly across dumps.
    h.addData(QByteArray::number(index));
    b += h.result();
    b.resize(kSize);
    return b;
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::DampRequest] = DampRequest;
    t[MethodId::GetData] = GetData;
    t[MethodId::InterruptDataStream] = InterruptDataStream;
}

} // namespace VRDump
