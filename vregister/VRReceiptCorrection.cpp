// Correction receipts built in one step: FNBeginCorrectionReceipt begins one
// (it then takes the tags of its founding document, 1179 and 1178), and
// FNBuildCorrectionReceipt2 (the totals by form of payment and by tax rate)
// or the older FNBuildCorrectionReceipt (one sum, in cash) makes the fiscal
// document and closes it. A build without a begin makes the document alone.
// Correction receipts built item by item are opened by FNOpenCheckCorrection
// and closed like any receipt.

#include "vregister/VRReceiptPrivate.h"

#include "driver/FiscalTags.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFiscalPrivate.h"

#include <algorithm>

namespace VRReceipt {
namespace {

using P = PropertyId;
namespace Key = VRState::Key;

// The settlement signs a correction of the format 1.05 may have.
constexpr int kCorrectionIncome = 1, kCorrectionOutcome = 3;
// The correction types (tag 1173): by itself, by order of the tax office.
constexpr int kMaxCorrectionType = 1;

int FNBeginCorrectionReceipt(VRContext& c) {
    Receipt r = Load(c.Store);
    if (const int code = CanOpen(c, r))
        return code;
    r = Receipt{};
    r.open = true;
    r.correction = true;
    r.begun = true;
    Save(c.Store, r);
    c.Store.Set(Key::kFnPending, Ledgra::FNOpenDocument::CorrectionReceipt);
    return 0;
}

// The receipt a build makes: the one begun, or a new one.
int BuildTarget(VRContext& c, int sign, Receipt* r) {
    *r = Load(c.Store);
    if (r->open && !r->begun)
        return int(RC::ReceiptOpen);
    if (sign != kCorrectionIncome && sign != kCorrectionOutcome)
        return int(RC::BadParameters);
    if (!r->open) {
        if (const int code = CanOpen(c, *r))
            return code;
        *r = Receipt{};
        r->open = true;
        r->correction = true;
    }
    r->kind = KindOfSettlementSign(sign);
    return 0;
}

// An amount of a build: whole kopecks within the money type.
bool ReadAmount(VRContext& c, P id, Currency* out) {
    *out = RoundKopecks(c.In(id).value<Currency>());
    return !TooLarge(*out);
}

// The sum paid in the forms of payment is the correction's sum, and is not 0.
int CheckTotal(const CloseResult& res) {
    Currency paid;
    for (const Currency& f : res.forms)
        paid = paid + f;
    if (res.sum.raw <= 0 || paid.raw != res.sum.raw)
        return int(RC::FnBadParameters);
    return 0;
}

int FNBuildCorrectionReceipt2(VRContext& c) {
    const int correctionType = c.InInt(P::CorrectionType);
    if (correctionType < 0 || correctionType > kMaxCorrectionType)
        return int(RC::BadParameters);
    Receipt r;
    if (const int code = BuildTarget(c, c.InInt(P::CalculationSign), &r))
        return code;

    // Summ1 the sum; Summ2..6 cash, electronic, prepayment, postpayment,
    // counter-provision; Summ7..12 the taxes of 20% and 10%, the sums at 0%
    // and without tax, the taxes of 20/120 and 10/110; Summ17..20 the taxes
    // of 5%, 7%, 5/105 and 7/107 when AddTaxesEnabled.
    struct Field {
        P id;
        Currency* target;
    };
    CloseResult res;
    const bool addTaxes = c.InBool(P::AddTaxesEnabled);
    const std::vector<Field> fields = {
        {P::Summ1, &res.total},
        {P::Summ2, &res.forms[FormCash]},
        {P::Summ3, &res.forms[FormElectronic]},
        {P::Summ4, &res.forms[FormPrepayment]},
        {P::Summ5, &res.forms[FormCredit]},
        {P::Summ6, &res.forms[FormCounter]},
        {P::Summ7, &res.taxes[0]},
        {P::Summ8, &res.taxes[1]},
        {P::Summ9, &res.turnover[2]},
        {P::Summ10, &res.turnover[3]},
        {P::Summ11, &res.taxes[4]},
        {P::Summ12, &res.taxes[5]},
    };
    for (const Field& f : fields)
        if (!ReadAmount(c, f.id, f.target))
            return int(RC::BadParameters);
    if (addTaxes) {
        const P extra[] = {P::Summ17, P::Summ18, P::Summ19, P::Summ20};
        for (int i = 0; i < 4; ++i)
            if (!ReadAmount(c, extra[i], &res.taxes[size_t(kRegisterRates + i)]))
                return int(RC::BadParameters);
    }
    res.sum = res.total;
    if (const int code = CheckTotal(res))
        return code;
    res.payments[0] = res.forms[FormCash];
    res.payments[1] = res.forms[FormElectronic];
    res.payments[13] = res.forms[FormPrepayment];
    res.payments[14] = res.forms[FormCredit];
    res.payments[15] = res.forms[FormCounter];

    // The correction type leads the document's tags, unless it was sent.
    const bool typeSent = std::any_of(r.tags.begin(), r.tags.end(), [](const Tag& t) {
        return t.number == Ledgra::FiscalTag::CorrectionType;
    });
    if (!typeSent) {
        Tag type;
        type.number = Ledgra::FiscalTag::CorrectionType;
        type.type = Ledgra::TagType::Byte;
        type.value = qint64(correctionType);
        r.tags.insert(r.tags.begin(), type);
    }
    return Complete(c, r, res, c.InInt(P::TaxType), {},
                    {{QStringLiteral("CorrectionType"), correctionType}});
}

// The older build: one sum, paid in cash, of the register's first tax system.
int FNBuildCorrectionReceipt(VRContext& c) {
    Receipt r;
    if (const int code = BuildTarget(c, c.InInt(P::CheckType), &r))
        return code;
    CloseResult res;
    if (!ReadAmount(c, P::Summ1, &res.total))
        return int(RC::BadParameters);
    res.sum = res.total;
    res.forms[FormCash] = res.total;
    res.payments[0] = res.total;
    if (const int code = CheckTotal(res))
        return code;
    return Complete(c, r, res, 0, {});
}

} // namespace

void AddCorrectionHandlers(VRHandlerTable& t) {
    t[MethodId::FNBeginCorrectionReceipt] = FNBeginCorrectionReceipt;
    t[MethodId::FNBuildCorrectionReceipt2] = FNBuildCorrectionReceipt2;
    t[MethodId::FNBuildCorrectionReceipt] = FNBuildCorrectionReceipt;
}

} // namespace VRReceipt
