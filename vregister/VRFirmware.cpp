// Firmware update, boot loader and reboot of the virtual register.

#include "vregister/VRFirmware.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFirmwareImage.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRReceipt.h"
#include "vregister/VRState.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using P = PropertyId;
using namespace VRState;

// The loader reports this fixed version whatever firmware is installed.
constexpr char kLoaderVersion[] = "2.08";

// Input strings carry one byte per character, and toLatin1 takes each byte back.
QByteArray Bytes(const QString& latin1) {
    return latin1.toLatin1();
}

// An empty pending text is what Pending reads as no transfer. The CRC restarts at 0, the start
// value of a new Crc32 run.
void ClearPending(VRStore& s) {
    s.Set(Key::kFwPending, QString());
    s.Set(Key::kFwReceived, 0);
    s.Set(Key::kFwCrc, 0);
    s.Set(Key::kFwNextBlock, 0);
}

// The header of the transfer under way is kept as compact JSON in the store between calls.
std::optional<QJsonObject> Pending(VRStore& s) {
    const QString text = s.GetStr(Key::kFwPending);
    if (text.isEmpty())
        return std::nullopt;
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Only the header is checked here, and the body arrives later through FirmwareBlock. The checks
// run in order: image, model, method, open receipt, and the first failure gives the answer.
int FirmwareBegin(VRContext& c) {
    VRStore& s = c.Store;
    QString why;
    const auto h = VRFirmwareImage::ParseHeader(Bytes(c.InStr(P::BlockData)), &why);
    if (!h)
        return int(RC::FirmwareBadImage);
    if (h->modelId != VRProfile::Current(s).modelId)
        return int(RC::FirmwareWrongModel);
    const int method = c.InInt(P::UpdateFirmwareMethod);
    if (method != Ledgra::FirmwareMethod::Dfu && method != Ledgra::FirmwareMethod::Xmodem)
        return int(RC::BadParameters);
    // Flashing with a receipt open would lose it: the register refuses.
    if (Mode(s) == ModeDocumentOpen)
        return int(RC::ReceiptOpen);
    // A new begin drops any transfer still under way.
    ClearPending(s);
    // The block size depends on the method and is stored so that every block is measured against
    // it.
    const QJsonObject o{{QStringLiteral("version"), h->version},
                        {QStringLiteral("build"), h->build},
                        {QStringLiteral("date"), h->date.toString(Qt::ISODate)},
                        {QStringLiteral("size"), qint64(h->bodySize)},
                        {QStringLiteral("crc"), qint64(h->bodyCrc)},
                        {QStringLiteral("block"), method == Ledgra::FirmwareMethod::Dfu
                                                      ? Ledgra::kDfuBlockSize
                                                      : Ledgra::kXmodemBlockSize}};
    s.Set(Key::kFwPending, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    return 0;
}

// With size 1000 and block 256, blocks 0 to 2 carry 256 bytes and block 3 carries 232. A 100-byte
// block 0 is refused because 0+100 is not 1000.
int FirmwareBlock(VRContext& c) {
    VRStore& s = c.Store;
    const auto p = Pending(s);
    if (!p)
        return int(RC::WrongAction);
    const QByteArray data = Bytes(c.InStr(P::BlockData));
    const qint64 received = s.GetInt(Key::kFwReceived);
    const qint64 size = (*p)[QStringLiteral("size")].toInteger();
    const int blockSize = (*p)[QStringLiteral("block")].toInt();
    // Blocks come in order, each full but the last; a repeated or skipped one
    // is refused and the transfer stays where it was.
    if (c.InInt(P::BlockNumber) != s.GetInt(Key::kFwNextBlock) || data.isEmpty() ||
        data.size() > blockSize || received + data.size() > size ||
        (data.size() < blockSize && received + data.size() != size))
        return int(RC::BadParameters);
    // Passing the running CRC on makes the value after the last block equal the CRC of the whole
    // body.
    s.Set(Key::kFwCrc, qint64(VRFirmwareImage::Crc32(data, quint32(s.GetInt(Key::kFwCrc)))));
    s.Set(Key::kFwReceived, received + data.size());
    // The block counter advances only after a block is accepted, so a refused block may be sent
    // again under the same number.
    s.Set(Key::kFwNextBlock, s.GetInt(Key::kFwNextBlock) + 1);
    return 0;
}

int FirmwareEnd(VRContext& c) {
    VRStore& s = c.Store;
    const auto p = Pending(s);
    if (!p)
        return int(RC::WrongAction);
    const bool whole = s.GetInt(Key::kFwReceived) == (*p)[QStringLiteral("size")].toInteger();
    const bool intact = s.GetInt(Key::kFwCrc) == (*p)[QStringLiteral("crc")].toInteger();
    // The transfer ends whether or not the body checks out, so a retry needs a new FirmwareBegin.
    ClearPending(s);
    // A body that does not match its header is not flashed: the register keeps
    // the firmware it runs.
    if (!whole || !intact)
        return int(RC::FirmwareBadImage);
    // Once stored, this version replaces the profile's in Current.
    s.Set(Key::kFwVersion, (*p)[QStringLiteral("version")].toString());
    s.Set(Key::kFwBuild, (*p)[QStringLiteral("build")].toInt());
    s.Set(Key::kFwDate, (*p)[QStringLiteral("date")].toString());
    const VRFirmware::Version v = VRFirmware::Current(s);
    c.Out(P::ECRSoftVersion, v.version);
    c.Out(P::ECRBuild, v.build);
    c.Out(P::ECRSoftDate, v.date.startOfDay());
    // The reboot's code becomes the answer, even though the new version is already stored.
    return VRFirmware::Reboot(c);
}

int FirmwareAbort(VRContext& c) {
    ClearPending(c.Store);
    return 0;
}

int ReadLoaderVersion(VRContext& c) {
    c.Out(P::LoaderVersion, VRFirmware::LoaderVersion(c.Store));
    return 0;
}

int RebootKKT(VRContext& c) {
    return VRFirmware::Reboot(c);
}

} // namespace

namespace VRFirmware {

// An empty stored version means no update has been installed, and the profile's version, build and
// date apply.
Version Current(VRStore& s) {
    const VRProfileInfo& prof = VRProfile::Current(s);
    const QString installed = s.GetStr(Key::kFwVersion);
    if (installed.isEmpty())
        return {prof.softVersion, prof.softBuild, prof.softDate};
    return {installed, int(s.GetInt(Key::kFwBuild)),
            QDate::fromString(s.GetStr(Key::kFwDate), Qt::ISODate)};
}

QString LoaderVersion(VRStore&) {
    return QString::fromLatin1(kLoaderVersion);
}

// If CancelOpen fails, its code is returned and the print state and reboot deadline stay
// untouched.
int Reboot(VRContext& c) {
    VRStore& s = c.Store;
    // As on power-up: an open receipt is cancelled, a print in progress ends.
    if (const int code = VRReceipt::CancelOpen(c))
        return code;
    s.Set(Key::kSubmode, 0);
    s.Set(Key::kDocumentOpen, 0);
    // Rebooting compares the clock against this deadline, so the silence lasts kRebootMs.
    s.Set(Key::kRebootUntil, QDateTime::currentMSecsSinceEpoch() + kRebootMs);
    return 0;
}

// Goes false once the deadline set by Reboot passes, with nothing to reset.
bool Rebooting(VRStore& s) {
    return QDateTime::currentMSecsSinceEpoch() < s.GetInt(Key::kRebootUntil);
}

// Registers the update steps, the loader query and the reboot command.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::FirmwareBegin] = FirmwareBegin;
    t[MethodId::FirmwareBlock] = FirmwareBlock;
    t[MethodId::FirmwareEnd] = FirmwareEnd;
    t[MethodId::FirmwareAbort] = FirmwareAbort;
    t[MethodId::ReadLoaderVersion] = ReadLoaderVersion;
    t[MethodId::RebootKKT] = RebootKKT;
}

} // namespace VRFirmware
