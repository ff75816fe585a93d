// The fiscal storage of the virtual register: registrations and
// re-registrations, their reports, and the checks of the registration data.

#include "vregister/VRFiscalPrivate.h"

#include "driver/ResultCodes.h"
#include "driver/untRNM.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRTableSchema.h"

namespace VRFiscal {
namespace {

namespace DeviceTable = Ledgra::DeviceTable;
namespace FnField = Ledgra::FnField;

// A text of the FN table, the register's copy of its registration.
QString ReadFn(VRStore& s, int field) {
    return VRTables::ReadStr(s, DeviceTable::Fn, 1, field).trimmed();
}

// Re-registration reasons: code 1 and bit 0 of the tag 1205 mask both mean
// "the fiscal storage was replaced".
constexpr int kReasonFnReplaced = 1;
constexpr quint32 kReasonExFnReplaced = 1;

// A fresh storage takes, besides a registration, a re-registration "in
// connection with the replacement of the FN": it carries the register's
// registration over to the new storage, so it must give the reason and the
// ИНН and registration number the register already has (kept in its FN
// table, which a replacement leaves alone). Any other re-registration, and
// one of a register never registered, finds the storage in another state.
bool RegisteredBefore(VRStore& s) {
    return !ReadFn(s, FnField::Inn).isEmpty() && !ReadFn(s, FnField::Rnm).isEmpty();
}

int CheckFnReplacement(VRStore& s, const QString& inn, const QString& rnm, int reason,
                       quint32 reasonEx) {
    const QString oldInn = ReadFn(s, FnField::Inn);
    const QString oldRnm = ReadFn(s, FnField::Rnm);
    if (reason != kReasonFnReplaced && !(reasonEx & kReasonExFnReplaced))
        return int(RC::FnWrongState);
    // Another user or number is a new registration, not a carried-over one.
    if (inn != oldInn || rnm != oldRnm)
        return int(RC::FnBadParameters);
    return 0;
}

int Register(VRContext& c, bool rereg) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    const int phase = VRFiscal::LifeState(s);
    const bool newFn = rereg && phase == FNLifePhase::Ready;
    if ((phase != (rereg && !newFn ? FNLifePhase::Fiscal : FNLifePhase::Ready)) || ShiftOpen(s) ||
        (newFn && !RegisteredBefore(s)))
        return int(RC::FnWrongState);
    const int regs = int(s.GetInt(Key::kRegistrationCount));
    if (regs >= VRFiscal::kMaxRegistrations)
        return int(RC::FnResourceExhausted);
    const QString inn = c.InStr(P::INN).trimmed();
    const QString rnm = c.InStr(P::KKTRegistrationNumber).trimmed();
    const int tax = c.InInt(P::TaxType);
    const int workMode = c.InInt(P::WorkMode);
    if (!VRFiscal::ValidInn(inn) || !VRFiscal::ValidRnm(rnm, inn, VRState::SerialNumber(s)) ||
        tax <= 0 || tax > 63 || workMode < 0 || workMode > 255)
        return int(RC::FnBadParameters);
    // The extended mode and the reasons live in the FN table, where the
    // fiscalization page writes them just before the build; the properties
    // serve a caller that leaves the table at zero. (The properties may hold
    // what an earlier read-back gave, so they must not outrank the table.)
    // A cash-core register keeps them in a table of their own.
    const int extra =
        VRProfile::Current(s).capCashCore ? DeviceTable::CashCoreFnExtra : int(DeviceTable::Fn);
    int workModeEx = int(VRTables::ReadInt(s, extra, 1, FnField::WorkModeEx));
    if (workModeEx == 0)
        workModeEx = c.InInt(P::WorkModeEx);
    quint32 reasonEx = quint32(VRTables::ReadInt(s, extra, 1, FnField::ReasonCodesEx));
    if (reasonEx == 0)
        reasonEx = quint32(c.InInt(P::RegistrationReasonCodeEx));
    const int reason = rereg ? c.InInt(P::RegistrationReasonCode) : 0;
    if (workModeEx < 0 || workModeEx > 255 || (rereg && reason <= 0 && reasonEx == 0))
        return int(RC::FnBadParameters);
    if (newFn)
        if (const int code = CheckFnReplacement(s, inn, rnm, reason, reasonEx))
            return code;

    QVariantMap props;
    props[QStringLiteral("INN")] = inn;
    props[QStringLiteral("KKTRegistrationNumber")] = rnm;
    props[QStringLiteral("INNOFD")] = ReadFn(s, FnField::OfdInn);
    props[QStringLiteral("TaxType")] = tax;
    props[QStringLiteral("WorkMode")] = workMode;
    props[QStringLiteral("WorkModeEx")] = workModeEx;
    props[QStringLiteral("RegistrationReasonCode")] = reason;
    props[QStringLiteral("RegistrationReasonCodeEx")] = int(qint32(reasonEx));
    props[QStringLiteral("RegistrationNumber")] = regs + 1;
    props[QStringLiteral("TimeZone")] =
        int(VRTables::ReadInt(s, DeviceTable::Regional, 1, Ledgra::RegionalField::TimeZone));
    props[QString::fromLatin1(kPropKktSerial)] = VRState::SerialNumber(s);
    QStringList lines{QStringLiteral("ИНН %1").arg(inn), QStringLiteral("РН ККТ %1").arg(rnm)};
    if (newFn)
        lines << QStringLiteral("ЗАМЕНА ФН");
    const int code =
        Issue(c, rereg ? FNDocument::Reregistration : FNDocument::Registration, props, lines);
    if (code)
        return code;
    s.Set(Key::kRegistrationCount, regs + 1);
    s.Set(Key::kRegistrationInn, inn);
    s.Set(Key::kFnPhase, FNLifePhase::Fiscal);
    // The register's own copy of the registration data.
    VRTables::WriteStr(s, DeviceTable::Fn, 1, FnField::KktSerial, VRState::SerialNumber(s));
    VRTables::WriteStr(s, DeviceTable::Fn, 1, FnField::Inn, inn);
    VRTables::WriteStr(s, DeviceTable::Fn, 1, FnField::Rnm, rnm);
    VRTables::WriteStr(s, DeviceTable::Fn, 1, FnField::FnSerial, VRFiscal::FnSerial(s));
    VRTables::WriteInt(s, DeviceTable::Fn, 1, FnField::TaxType, tax);
    VRTables::WriteInt(s, DeviceTable::Fn, 1, FnField::WorkMode, workMode);
    // A cash-core register takes a new format version in one field of its
    // technological table and reports the one it runs in another: the
    // version written before a registration is the one it runs from then on.
    if (VRProfile::Current(s).capCashCore) {
        namespace Tech = Ledgra::TechnologyField;
        VRTables::WriteInt(s, DeviceTable::Technology, 1, Tech::FFDVersionRead,
                           VRTables::ReadInt(s, DeviceTable::Technology, 1, Tech::FFDVersionWrite));
    }
    return 0;
}

// The report type of FNBeginRegistrationReport: a registration, a
// re-registration on a new storage, one on the storage in use.
int FNBeginRegistrationReport(VRContext& c) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    const int phase = VRFiscal::LifeState(s);
    if (ShiftOpen(s))
        return int(RC::FnWrongState);
    int pending = 0;
    switch (c.InInt(P::ReportTypeInt)) {
    case 0:
        pending = FNOpenDocument::Registration;
        break;
    case 1:
        pending = FNOpenDocument::ReregistrationNewFn;
        break;
    case 2:
        pending = FNOpenDocument::Reregistration;
        break;
    default:
        return int(RC::FnBadParameters);
    }
    if (phase !=
        (pending == FNOpenDocument::Reregistration ? FNLifePhase::Fiscal : FNLifePhase::Ready))
        return int(RC::FnWrongState);
    s.Set(Key::kFnPending, pending);
    return 0;
}

int FNBuildRegistrationReport(VRContext& c) {
    return Register(c, false);
}

int FNBuildReregistrationReport(VRContext& c) {
    return Register(c, true);
}

int OutRegistration(VRContext& c, const DocRow& d) {
    OutProps(c, d.props);
    OutDateTime(c, P::Date, P::Time, d.time);
    c.Out(P::DocumentNumber, d.number);
    c.Out(P::FiscalSign, d.sign);
    return 0;
}

int FNGetFiscalizationResult(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto regs = Registrations(c.Store);
    if (regs.empty())
        return int(RC::FnNoData);
    return OutRegistration(c, regs.back());
}

int FNGetFiscalizationResultByNumber(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto regs = Registrations(c.Store);
    const int n = c.InInt(P::RegistrationNumber);
    if (n < 1 || n > int(regs.size()))
        return int(RC::FnNoData);
    return OutRegistration(c, regs[size_t(n - 1)]);
}

} // namespace

bool ValidInn(const QString& inn) {
    return CheckINN(inn, TINNRule::AllCheckDigits) == TINNCheck::Valid;
}

QString MakeRnm(const QString& ordinal, const QString& inn, const QString& serial) {
    return GenerateRNM(ordinal, inn, serial, TRNMLongValues::Cut);
}

bool ValidRnm(const QString& rnm, const QString& inn, const QString& serial) {
    if (rnm.size() != 16)
        return false;
    for (QChar ch : rnm)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return MakeRnm(rnm.left(10), inn, serial) == rnm;
}

void AddRegistrationHandlers(VRHandlerTable& t) {
    t[MethodId::FNBeginRegistrationReport] = FNBeginRegistrationReport;
    t[MethodId::FNBuildRegistrationReport] = FNBuildRegistrationReport;
    t[MethodId::FNBuildReregistrationReport] = FNBuildReregistrationReport;
    t[MethodId::FNGetFiscalizationResult] = FNGetFiscalizationResult;
    t[MethodId::FNGetFiscalizationResultByNumber] = FNGetFiscalizationResultByNumber;
}

} // namespace VRFiscal
