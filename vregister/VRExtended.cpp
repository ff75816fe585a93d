#include "vregister/VRExtended.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRService.h"
#include "vregister/VRState.h"
#include "vregister/VRTableSchema.h"
#include "vregister/VRTotals.h"

namespace {
using P = PropertyId;
using namespace VRState;
namespace Ext = Ledgra::ExtCommand;

// The modernisation board's table: its mode (0: none fitted) and version.
constexpr int kBoardTable = 14;
constexpr int kBoardModeField = 1;
constexpr int kBoardVersionField = 2;
// The version a fitted board reports until its table names another.
const char kBoardVersion[] = "UM 1.4.2 build 118";

// The extended cash registers the extended non-clearable query reads: per kind
// of receipt a block of 12 sums since the storage began, and the sums by
// payment form since then.
constexpr int kReceiptBlocksOfFn = 4294;
constexpr int kBlock = 13;
constexpr int kBlockSums = 12;
constexpr int kFormsOfFn = 4474;
constexpr int kKinds = 4;
constexpr int kForms = 4;
constexpr int kCorrectionType = 5;

const P kSumm[16] = {P::Summ1,  P::Summ2,  P::Summ3,  P::Summ4,  P::Summ5,  P::Summ6,
                     P::Summ7,  P::Summ8,  P::Summ9,  P::Summ10, P::Summ11, P::Summ12,
                     P::Summ13, P::Summ14, P::Summ15, P::Summ16};

int FNGetNonClearableSummEx(VRContext& c) {
    const int type = c.InInt(P::CheckType);
    // The register keeps no lifetime sums of correction receipts by kind.
    if (type == kCorrectionType)
        return int(RC::NotSupported);
    if (type < 1 || type > kKinds)
        return int(RC::BadParameters);
    const int kind = type - 1;
    c.Out(P::CheckType, type);
    for (int i = 0; i < kBlockSums; ++i)
        c.Out(kSumm[i],
              QVariant::fromValue(VRTotals::Cash(c.Store, kReceiptBlocksOfFn + kind * kBlock + i)));
    for (int f = 0; f < kForms; ++f)
        c.Out(kSumm[kBlockSums + f],
              QVariant::fromValue(VRTotals::Cash(c.Store, kFormsOfFn + kind + kKinds * f)));
    return 0;
}

} // namespace

namespace VRExtended {

std::optional<int> RawCommand(VRStore& s, const QDateTime& now, const QByteArray& command,
                              QByteArray* answer) {
    if (command.isEmpty() || command[0] != Ext::kPrefix || command.size() < 2)
        return std::nullopt;
    const auto code = quint8(command[1]);
    // The key update has its own module and length.
    if (command.startsWith(Ledgra::KeyUpdateCommand()))
        return std::nullopt;
    const bool known = code == Ext::Network100 || code == Ext::FormatSdCard ||
                       code == Ext::LoaderMode || code == Ext::LastDocumentDate ||
                       code == Ext::BoardVersion;
    if (!known)
        return int(RC::NotSupported);
    if (command.size() != Ext::kLength)
        return int(RC::BadParameters);
    const QByteArray params = command.mid(2);
    *answer = command.left(Ext::kAnswerHeader);
    switch (code) {
    case Ext::Network100:
        if (params[0] != 1 || quint8(params[1]) > 1)
            return int(RC::BadParameters);
        s.Set(Key::kExtNetwork100, int(params[1]));
        return 0;
    case Ext::FormatSdCard:
        VRService::FormatSdCard(s);
        return 0;
    case Ext::LoaderMode:
        s.Set(Key::kExtLoaderUntil, now.addSecs(kLoaderSeconds).toMSecsSinceEpoch());
        return 0;
    case Ext::LastDocumentDate:
        s.Set(Key::kExtLastDocumentDate, params.toHex(' '));
        return 0;
    case Ext::BoardVersion: {
        if (VRTables::ReadInt(s, kBoardTable, 1, kBoardModeField) == 0)
            return int(RC::NotSupported);
        QString version = VRTables::ReadStr(s, kBoardTable, 1, kBoardVersionField).trimmed();
        if (version.isEmpty())
            version = QLatin1String(kBoardVersion);
        // A fixed field of 20 characters padded with blanks and a terminator.
        *answer += version.toLatin1().leftJustified(20, ' ') + '\0';
        return 0;
    }
    default:
        answer->clear();
        return int(RC::NotSupported);
    }
}

bool InLoader(VRStore& s, const QDateTime& now) {
    const qint64 until = s.GetInt(Key::kExtLoaderUntil);
    if (until == 0)
        return false;
    if (now.toMSecsSinceEpoch() < until)
        return true;
    s.Set(Key::kExtLoaderUntil, 0);
    return false;
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::FNGetNonClearableSummEx] = FNGetNonClearableSummEx;
}

} // namespace VRExtended
