// The fiscal storage of the virtual register: shifts and the documents that
// open and close them, the fiscal mode's closing, the settlement-state report,
// and how any document is issued.

#include "vregister/VRFiscalPrivate.h"
#include "vregister/VRService.h"

#include "driver/ResultCodes.h"
#include "vregister/VRReceipt.h"
#include "vregister/VRTotals.h"

#include <QJsonDocument>

namespace VRFiscal {
namespace {

// Operation registers: shift-closing reports, shifts since the start.
constexpr int kOpClosingReports = 179, kOpShifts = 242;

int FNFindDocument(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto docs = Docs(c.Store, "number = ?2", {c.InInt(P::DocumentNumber)});
    if (docs.empty())
        return int(RC::FnNoData);
    const DocRow& d = docs.front();
    c.Out(P::DocumentType, d.type);
    c.Out(P::OFDTicketReceived, d.confirmed);
    OutDateTime(c, P::Date, P::Time, d.time);
    c.Out(P::DocumentNumber, d.number);
    c.Out(P::FiscalSign, d.sign);
    c.Out(P::FiscalSignAsString, QString::number(d.sign));
    OutProps(c, d.props);
    if (d.props.contains(QLatin1String(kPropFirstUnsent)))
        OutDateTime(c, P::Date2, P::Time2,
                    QDateTime::fromSecsSinceEpoch(
                        d.props.value(QLatin1String(kPropFirstUnsent)).toLongLong()));
    return 0;
}

// The begun shift and fiscal-mode documents: a fiscal storage in its fiscal
// phase, the shift as the document needs it; the document is then pending.
enum class ShiftWanted { Open, Closed };
int BeginDocument(VRContext& c, ShiftWanted shift, int pending) {
    Prepare(c.Store, c.Now());
    if (VRFiscal::LifeState(c.Store) != FNLifePhase::Fiscal ||
        ShiftOpen(c.Store) != (shift == ShiftWanted::Open))
        return int(RC::FnWrongState);
    c.Store.Set(Key::kFnPending, pending);
    return 0;
}

int FNBeginOpenSession(VRContext& c) {
    return BeginDocument(c, ShiftWanted::Closed, FNOpenDocument::OpenShift);
}

int OpenSession(VRContext& c) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    if (ShiftOpen(s))
        return int(RC::FnWrongState);
    if (const int code = VRFiscal::CanMakeDocument(s, c.Now(), false))
        return code;
    const int number = int(s.GetInt(Key::kShiftNumber)) + 1;
    const int code = Issue(c, FNDocument::OpenShift, {{QStringLiteral("SessionNumber"), number}},
                           {QStringLiteral("СМЕНА %1").arg(number)});
    if (code)
        return code;
    s.Set(Key::kShiftNumber, number);
    s.Set(Key::kShiftOpen, 1);
    s.Set(Key::kShiftOpened, c.Now().toSecsSinceEpoch());
    s.Set(Key::kReceiptNumber, 0);
    VRTotals::AddOperation(s, kOpShifts, 1);
    SyncCounters(s);
    CheckKeysAtShiftOpening(s, c.Now());
    return 0;
}

int FNBeginCloseSession(VRContext& c) {
    return BeginDocument(c, ShiftWanted::Open, FNOpenDocument::CloseShift);
}

int FNGetCurrentSessionParams(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::SessionNumber, int(c.Store.GetInt(Key::kShiftNumber)));
    c.Out(P::FNSessionState, ShiftOpen(c.Store) ? 1 : 0);
    c.Out(P::ReceiptNumber, int(c.Store.GetInt(Key::kReceiptNumber)));
    return 0;
}

int FNBeginCloseFiscalMode(VRContext& c) {
    return BeginDocument(c, ShiftWanted::Closed, FNOpenDocument::CloseFiscalMode);
}

int FNCloseFiscalMode(VRContext& c) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    if (VRFiscal::LifeState(s) != FNLifePhase::Fiscal || ShiftOpen(s))
        return int(RC::FnWrongState);
    const auto regs = Registrations(s);
    QVariantMap props;
    for (const char* key : {"INN", "KKTRegistrationNumber"})
        props[QLatin1String(key)] =
            regs.empty() ? QVariant() : regs.back().props.value(QLatin1String(key));
    const int code = Issue(c, FNDocument::CloseFiscalMode, props, {});
    if (code)
        return code;
    s.Set(Key::kFnPhase, FNLifePhase::Closed);
    Prepare(s, c.Now());
    return 0;
}

int FNCancelDocument(VRContext& c) {
    Prepare(c.Store, c.Now());
    // A receipt is the storage's open document as well: cancelling the
    // document cancels the receipt, so the register never closes a receipt
    // the storage dropped.
    if (const int code = VRReceipt::CancelOpen(c))
        return code;
    c.Store.Set(Key::kFnPending, 0);
    return 0;
}

// --- the settlement-state report --------------------------------------------

int FNBeginCalculationStateReport(VRContext& c) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    if (VRFiscal::LifeState(s) != FNLifePhase::Fiscal)
        return int(RC::FnWrongState);
    if (s.GetInt(Key::kDocumentOpen))
        return int(RC::ReceiptOpen);
    s.Set(Key::kFnPending, FNOpenDocument::CalculationState);
    return 0;
}

// The report needs no begun document: a caller may build it at once. It
// counts the documents the operator had not confirmed when it was made.
int FNBuildCalculationStateReport(VRContext& c) {
    VRStore& s = c.Store;
    const QDateTime now = c.Now();
    if (const int code = VRFiscal::CanMakeDocument(s, now, false))
        return code;
    if (s.GetInt(Key::kDocumentOpen))
        return int(RC::ReceiptOpen);
    const auto queued = Docs(s, "confirmed = 0", {});
    QVariantMap props;
    props[QStringLiteral("DocumentCount")] = int(queued.size());
    QStringList lines{QStringLiteral("НЕПЕРЕДАННЫХ ФД: %1").arg(queued.size())};
    QDateTime first;
    if (!queued.empty()) {
        first = queued.front().time;
        props[QLatin1String(kPropFirstUnsent)] = first.toSecsSinceEpoch();
        lines << QStringLiteral("ФД НЕ ПЕРЕДАНЫ С: %1")
                     .arg(first.toString(QStringLiteral("dd.MM.yy hh:mm")));
    }
    if (const int code = Issue(c, FNDocument::CalculationState, props, lines))
        return code;
    c.Out(P::DocumentCount, int(queued.size()));
    OutDateTime(c, P::Date, P::Time, first);
    return 0;
}

} // namespace

int CloseShift(VRContext& c, const QStringList& lines, bool print) {
    VRStore& s = c.Store;
    Prepare(s, c.Now());
    if (VRFiscal::LifeState(s) != FNLifePhase::Fiscal || !ShiftOpen(s))
        return int(RC::FnWrongState);
    if (s.GetInt(Key::kDocumentOpen))
        return int(RC::ReceiptOpen);
    // Closing is allowed after 24 hours: it is what ends such a shift.
    const int number = int(s.GetInt(Key::kShiftNumber));
    const QVariantMap props{{QStringLiteral("SessionNumber"), number}};
    QStringList text{QStringLiteral("СМЕНА %1").arg(number)};
    text << lines;
    if (print) {
        if (const int code = Issue(c, FNDocument::CloseShift, props, text))
            return code;
    } else {
        // Kept in the device's buffer: printed later, the document made now.
        const auto doc = VRFiscal::MakeDocument(s, c.Now(), FNDocument::CloseShift, props);
        s.Set(Key::kFnPending, 0);
        s.Set(Key::kZReportBuffer,
              DocumentText(s, c.Now(), FNDocument::CloseShift, doc.number, doc.fiscalSign, text));
        c.Out(P::DocumentNumber, doc.number);
        c.Out(P::FiscalSign, doc.fiscalSign);
    }
    s.Set(Key::kShiftOpen, 0);
    // The older fiscal memory keeps the shift's sums before they are cleared.
    VRService::RecordShift(s, number, c.Now());
    // The report with cleaning: the shift's registers start the next shift at zero.
    VRTotals::ClearShift(s);
    VRTotals::AddOperation(s, kOpClosingReports, 1);
    SyncCounters(s);
    return 0;
}

int Issue(VRContext& c, int type, const QVariantMap& props, const QStringList& lines) {
    VRStore& s = c.Store;
    const QDateTime now = c.Now();
    const int number = int(s.GetInt(Key::kDocumentNumber)) + 1;
    const QByteArray content = QJsonDocument::fromVariant(props).toJson(QJsonDocument::Compact);
    const quint32 sign =
        VRFiscal::FiscalSign(QByteArray::fromHex(s.GetStr(Key::kFnSecret).toLatin1()), type, number,
                             now.toSecsSinceEpoch(), content);
    if (const int code = PrintDocument(c, now, type, number, sign, lines))
        return code;
    const auto doc = VRFiscal::MakeDocument(s, now, type, props);
    s.Set(Key::kFnPending, 0);
    c.Out(P::DocumentNumber, doc.number);
    c.Out(P::FiscalSign, doc.fiscalSign);
    return 0;
}

void AddShiftHandlers(VRHandlerTable& t) {
    t[MethodId::FNFindDocument] = FNFindDocument;
    t[MethodId::FNBeginOpenSession] = FNBeginOpenSession;
    t[MethodId::OpenSession] = OpenSession;
    t[MethodId::FNBeginCloseSession] = FNBeginCloseSession;
    t[MethodId::FNGetCurrentSessionParams] = FNGetCurrentSessionParams;
    t[MethodId::FNBeginCloseFiscalMode] = FNBeginCloseFiscalMode;
    t[MethodId::FNCloseFiscalMode] = FNCloseFiscalMode;
    t[MethodId::FNCancelDocument] = FNCancelDocument;
    t[MethodId::FNBeginCalculationStateReport] = FNBeginCalculationStateReport;
    t[MethodId::FNBuildCalculationStateReport] = FNBuildCalculationStateReport;
}

} // namespace VRFiscal
