// The receipt commands of the virtual register: opening, item operations of
// the fiscal data formats and the older ones, tags bound to an item or the
// document, subtotal, the closes, cancellation and cash moves.
//
// Every command checks all it is given before it changes anything, so a
// refused command leaves the receipt and the totals as they were.

#include "vregister/VRReceiptPrivate.h"

#include "driver/ResultCodes.h"
#include "vregister/VRFiscalPrivate.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRTotals.h"

#include <cmath>

namespace VRReceipt {
namespace {

using P = PropertyId;
namespace Key = VRState::Key;

// CheckDepartment accepts departments 0 through 16, so 0 is valid.
constexpr int kMaxDepartment = 16;
// ItemName cuts every item or adjustment name to this many characters.
constexpr int kMaxName = 128;
// Payment method (tag 1214) 1..7; payment subjects (tag 1212) 1..27 and 30..33;
// assigned statuses (tag 2110) 0..6 and 255.
constexpr int kMaxPaymentTypeSign = 7, kFullSettlement = 4, kGoods = 1;
constexpr int kMaxStatus = 6, kStatusUnchanged = 255;
// Example: 28 and 29 are refused, 30 is accepted.
bool ValidPaymentItemSign(int v) {
    return (v >= 1 && v <= 27) || (v >= 30 && v <= 33);
}

// Index i is Summ(i+1). Payments reads the first count of them as payment forms, and
// FNGetNonClearableSumm writes its outputs into the first KindCount.
const P kSumm[kPaymentCount] = {P::Summ1,  P::Summ2,  P::Summ3,  P::Summ4,  P::Summ5,  P::Summ6,
                                P::Summ7,  P::Summ8,  P::Summ9,  P::Summ10, P::Summ11, P::Summ12,
                                P::Summ13, P::Summ14, P::Summ15, P::Summ16};
const P kTaxValue[kRateCount] = {P::TaxValue1, P::TaxValue2, P::TaxValue3, P::TaxValue4,
                                 P::TaxValue5, P::TaxValue6, P::TaxValue7, P::TaxValue8,
                                 P::TaxValue9, P::TaxValue10};
// LegacyRate reads these in this order, so Tax1 wins over later groups.
const P kTaxGroup[4] = {P::Tax1, P::Tax2, P::Tax3, P::Tax4};
// TaxValue7..10 (the rates 5% and 7%) count only with AddTaxesEnabled.
constexpr int kBasicTaxValues = 6;

Currency InSum(VRContext& c, P id) {
    return c.In(id).value<Currency>();
}

} // namespace

// Prepare runs before the phase is read, so checks see state brought up to the current time. The
// order decides the code reported. Example: an unfiscalized register with a receipt left open
// reports NotFiscalized, not ReceiptOpen.
int CanOpen(VRContext& c, const Receipt& r) {
    VRStore& s = c.Store;
    VRFiscal::Prepare(s, c.Now());
    const int phase = VRFiscal::LifeState(s);
    if (phase == VRFiscal::PhaseReady)
        return int(RC::NotFiscalized);
    if (phase != VRFiscal::PhaseFiscal)
        return int(RC::FnWrongState);
    if (r.open)
        return int(RC::ReceiptOpen);
    if (!VRFiscal::ShiftOpen(s))
        return int(RC::ShiftClosed);
    if (VRState::Mode(s) == VRState::ModeShiftOver24h)
        return int(RC::ShiftOver24h);
    return 0;
}

namespace {

int Open(VRContext& c, Receipt& r, int kind, bool correction) {
    if (const int code = CanOpen(c, r))
        return code;
    // The whole receipt is replaced, dropping any old entries or tags. Open does not save:
    // OpenWith saves it, and an item saves it only through AddEntry, so a refused first item never
    // leaves an empty receipt open.
    r = Receipt{};
    r.open = true;
    r.kind = kind;
    r.correction = correction;
    return 0;
}

// An item operation opens a receipt of its kind when none is open, as the
// register does; an open receipt of another kind refuses it.
int OpenFor(VRContext& c, Receipt& r, int kind) {
    // A correction begun for a one-step build takes no items.
    if (r.begun)
        return int(RC::WrongAction);
    if (!r.open)
        return Open(c, r, kind, false);
    // Example: an open sale refuses an item of a buy with WrongReceiptType.
    return r.kind == kind ? 0 : int(RC::WrongReceiptType);
}

// Adds a checked entry: the receipt's sum stays within the money type.
int AddEntry(VRContext& c, Receipt& r, const Entry& e) {
    // The new total is clamped at zero before the range check, so a storno that would go below
    // zero is checked as zero here. The entry is added, the receipt registers updated and the
    // receipt saved only after this check passes.
    if (TooLarge(Currency::FromRaw(qMax<qint64>(0, (r.Total() + e.Signed()).raw))))
        return int(RC::ReceiptTotalRange);
    r.entries.push_back(e);
    AddEntryToReceiptRegisters(c.Store, r.kind, e);
    Save(c.Store, r);
    return 0;
}

// Price, quantity and their product, as an item gives them.
int CheckPriceQuantity(const Entry& e) {
    if (TooLarge(e.price))
        return int(RC::PriceRange);
    // Writing !(quantity > 0) also refuses NaN. The limit is on the quantity rounded to
    // thousandths; example: 2.5 becomes 2500.
    if (!(e.quantity > 0) || !std::isfinite(e.quantity) ||
        std::llround(e.quantity * 1000) > kMaxQuantityThousandths)
        return int(RC::QuantityRange);
    return 0;
}

int CheckDepartment(int d) {
    return d >= 0 && d <= kMaxDepartment ? 0 : int(RC::DepartmentRange);
}

// The legacy tax: the first of the four tax groups set (0: none).
int LegacyRate(VRContext& c, int* rate) {
    *rate = 0;
    // Every group is range-checked even after a rate is found, so a bad later group still refuses
    // the command. Example: Tax1 0, Tax2 3, Tax3 1 gives rate 3.
    for (P id : kTaxGroup) {
        const int g = c.InInt(id);
        if (g < 0 || g > kRegisterRates)
            return int(RC::BadParameters);
        if (*rate == 0)
            *rate = g;
    }
    return 0;
}

QString ItemName(const QString& text) {
    return text.left(kMaxName);
}

// --- the fiscal data formats' item -----------------------------------------

int FNOperation(VRContext& c) {
    // Every field is read and checked before OpenFor, so a bad parameter never opens a receipt or
    // changes the saved one.
    Receipt r = Load(c.Store);
    // CheckType here is a settlement sign mapped to a kind; a negative kind means the sign is
    // unknown.
    const int kind = KindOfSettlementSign(c.InInt(P::CheckType));
    if (kind < 0)
        return int(RC::BadParameters);
    Entry e;
    e.price = InSum(c, P::Price);
    if (c.InBool(P::DivisionalQuantity)) {
        bool okN = false, okD = false;
        const qint64 n = c.InStr(P::Numerator).trimmed().toLongLong(&okN);
        const qint64 d = c.InStr(P::Denominator).trimmed().toLongLong(&okD);
        // A fractional quantity is a proper fraction of one unit.
        if (!okN || !okD || n <= 0 || d <= 0 || n >= d)
            return int(RC::BadParameters);
        e.numerator = QString::number(n);
        e.denominator = QString::number(d);
        // Example: numerator " 01" and denominator "3" are stored as "1" and "3", giving a
        // quantity of 0.333….
        e.quantity = double(n) / double(d);
    } else {
        e.quantity = c.In(P::Quantity).toDouble();
    }
    if (const int code = CheckPriceQuantity(e))
        return code;
    if (c.InBool(P::Summ1Enabled)) {
        // An explicit sum replaces price times quantity. It is rounded to kopecks and checked only
        // for range, not against the product.
        e.sum = RoundKopecks(InSum(c, P::Summ1));
        if (TooLarge(e.sum))
            return int(RC::BadParameters);
    } else {
        const auto sum = ItemSum(e.price, e.quantity);
        if (!sum)
            return int(RC::MultiplyOverflow);
        e.sum = *sum;
    }
    e.rate = c.InInt(P::Tax1);
    if (!ValidRate(e.rate))
        return int(RC::BadParameters);
    // Without TaxValueEnabled, e.tax stays unset.
    if (c.InBool(P::TaxValueEnabled)) {
        e.tax = RoundKopecks(InSum(c, P::TaxValue));
        if (TooLarge(*e.tax))
            return int(RC::BadParameters);
    }
    e.department = c.InInt(P::Department);
    if (const int code = CheckDepartment(e.department))
        return code;
    // Not sent (0): a full settlement for goods, as the register assumes.
    e.paymentTypeSign = c.InInt(P::PaymentTypeSign);
    e.paymentItemSign = c.InInt(P::PaymentItemSign);
    // A sign or subject of 0 means "not sent" and is replaced before the range checks, so 0 itself
    // is never refused.
    if (e.paymentTypeSign == 0)
        e.paymentTypeSign = kFullSettlement;
    if (e.paymentItemSign == 0)
        e.paymentItemSign = kGoods;
    e.itemStatus = c.InInt(P::ProductAssignedStatus);
    e.measureUnit = c.InInt(P::MeasureUnit);
    // Status 255 is accepted besides 0 through 6. Example: status 7 is refused.
    if (e.paymentTypeSign < 1 || e.paymentTypeSign > kMaxPaymentTypeSign ||
        !ValidPaymentItemSign(e.paymentItemSign) || e.measureUnit < 0 || e.measureUnit > 255 ||
        ((e.itemStatus < 0 || e.itemStatus > kMaxStatus) && e.itemStatus != kStatusUnchanged))
        return int(RC::BadParameters);
    e.name = ItemName(c.InStr(P::StringForPrinting));
    if (const int code = OpenFor(c, r, kind))
        return code;
    return AddEntry(c, r, e);
}

// --- the older item operations ---------------------------------------------

// An item of the older commands: price, quantity, department, tax groups,
// the name, or the ware of the ware base.
int LegacyItem(VRContext& c, Entry* e) {
    e->price = InSum(c, P::Price);
    e->quantity = c.In(P::Quantity).toDouble();
    e->department = c.InInt(P::Department);
    e->name = ItemName(c.InStr(P::StringForPrinting));
    if (const int code = LegacyRate(c, &e->rate))
        return code;
    // A ware code replaces the price, department, name and rate (the ware's first tax). The
    // quantity still comes from the input, and the ware's values go through the same checks below.
    if (c.InBool(P::UseWareCode)) {
        const auto w = VRTotals::FindWare(c.Store, c.InInt(P::WareCode));
        if (!w)
            return int(RC::WareNotFound);
        e->price = w->price;
        e->department = w->department;
        e->name = ItemName(w->name);
        e->rate = w->tax[0];
    }
    if (const int code = CheckPriceQuantity(*e))
        return code;
    if (const int code = CheckDepartment(e->department))
        return code;
    // ItemSum returns nothing when price times quantity overflows.
    const auto sum = ItemSum(e->price, e->quantity);
    if (!sum)
        return int(RC::MultiplyOverflow);
    e->sum = *sum;
    return 0;
}

// What a department holds in the receipt: its items less their storno.
Currency DepartmentNet(const Receipt& r, int department) {
    // Only items and their stornos count; discounts and charges are ignored. Example: items of 100
    // and 50 in department 2 and a storno of 30 leave 120.
    Currency net;
    for (const Entry& e : r.entries)
        if (e.department == department &&
            (e.kind == EntryKind::Item || e.kind == EntryKind::Storno))
            net = net + e.Signed();
    return net;
}

int Storno(VRContext& c, Receipt& r, Entry e) {
    // A storno never opens a receipt: with none open it is refused.
    if (!r.open)
        return int(RC::NotInMode);
    e.kind = EntryKind::Storno;
    // A storno takes back no more than the department holds.
    if (DepartmentNet(r, e.department) < e.sum)
        return int(RC::DepartmentShort);
    return AddEntry(c, r, e);
}

int LegacyOperation(VRContext& c, int kind) {
    Receipt r = Load(c.Store);
    Entry e;
    if (const int code = LegacyItem(c, &e))
        return code;
    if (const int code = OpenFor(c, r, kind))
        return code;
    return AddEntry(c, r, e);
}

int StornoCmd(VRContext& c) {
    // The storno goes to whatever kind of receipt is open; no kind is checked.
    Receipt r = Load(c.Store);
    Entry e;
    if (const int code = LegacyItem(c, &e))
        return code;
    return Storno(c, r, e);
}

// Discounts and charges of the older commands: Summ1 with the tax groups.
int Adjustment(VRContext& c, EntryKind kind) {
    Receipt r = Load(c.Store);
    if (!r.open)
        return int(RC::NotInMode);
    Entry e;
    e.kind = kind;
    e.sum = RoundKopecks(InSum(c, P::Summ1));
    e.name = ItemName(c.InStr(P::StringForPrinting));
    if (const int code = LegacyRate(c, &e.rate))
        return code;
    const bool discountSide = kind == EntryKind::Discount || kind == EntryKind::StornoDiscount;
    // Zero is refused as well as negative sums. The error code names the side the adjustment
    // belongs to.
    if (e.sum.raw <= 0 || TooLarge(e.sum))
        return int(discountSide ? RC::DiscountRange : RC::ChargeRange);
    Currency discounts, charges;
    // discounts collects the negated signed sums of discounts and their stornos, charges the
    // signed sums of charges and their stornos. A storno can then take back no more than is on the
    // receipt.
    for (const Entry& x : r.entries) {
        if (x.kind == EntryKind::Discount || x.kind == EntryKind::StornoDiscount)
            discounts = discounts - x.Signed();
        if (x.kind == EntryKind::Charge || x.kind == EntryKind::StornoCharge)
            charges = charges + x.Signed();
    }
    switch (kind) {
    // A plain charge has no check here beyond AddEntry's range.
    case EntryKind::Discount:
        if (e.sum > r.Total())
            return int(RC::DiscountAboveReceipt);
        break;
    case EntryKind::StornoDiscount:
        if (e.sum > discounts)
            return int(RC::NegativeDiscount);
        break;
    case EntryKind::StornoCharge:
        if (e.sum > charges)
            return int(RC::NegativeCharge);
        if (e.sum > r.Total())
            return int(RC::NegativeTotal);
        break;
    default:
        break;
    }
    return AddEntry(c, r, e);
}

// The excisable operation: OperationType 0..3 an item of that kind, 16..19 its
// storno; one unit of the price.
int ExcisableOperation(VRContext& c) {
    Receipt r = Load(c.Store);
    const int op = c.InInt(P::OperationType);
    constexpr int kStornoBase = 16;
    const bool storno = op >= kStornoBase;
    // Example: op 18 is a storno on kind 2, and op 1 an item of kind 1. A result outside 0 through
    // KindCount-1 is refused.
    const int kind = storno ? op - kStornoBase : op;
    if (kind < 0 || kind >= KindCount)
        return int(RC::BadParameters);
    Entry e;
    e.price = InSum(c, P::Price);
    e.department = c.InInt(P::Department);
    e.name = ItemName(c.InStr(P::StringForPrinting));
    if (const int code = LegacyRate(c, &e.rate))
        return code;
    if (const int code = CheckPriceQuantity(e))
        return code;
    if (const int code = CheckDepartment(e.department))
        return code;
    // The sum is the price rounded to kopecks; the quantity takes no part in it.
    e.sum = RoundKopecks(e.price);
    if (storno) {
        // With no receipt open, Storno itself refuses with NotInMode.
        if (r.open && r.kind != kind)
            return int(RC::WrongReceiptType);
        return Storno(c, r, e);
    }
    if (const int code = OpenFor(c, r, kind))
        return code;
    return AddEntry(c, r, e);
}

// --- opening, subtotal, cancel ----------------------------------------------

// OpenCheck's CheckType: 0 sale, 1 buy, 2 return of a sale, 3 of a buy.
int OpenWith(VRContext& c, bool correction) {
    Receipt r = Load(c.Store);
    // Unlike FNOperation, CheckType here is the kind index itself, not a settlement sign.
    const int kind = c.InInt(P::CheckType);
    if (kind < 0 || kind >= KindCount)
        return int(RC::BadParameters);
    if (const int code = Open(c, r, kind, correction))
        return code;
    // Open does not save, so the opened receipt is saved here.
    Save(c.Store, r);
    return 0;
}

int OpenCheck(VRContext& c) {
    return OpenWith(c, false);
}

int FNOpenCheckCorrection(VRContext& c) {
    return OpenWith(c, true);
}

int CheckSubTotal(VRContext& c) {
    const Receipt r = Load(c.Store);
    if (!r.open)
        return int(RC::NotInMode);
    c.Out(P::Summ1, QVariant::fromValue(r.Total()));
    return 0;
}

int CancelCheck(VRContext& c) {
    // Unlike CancelOpen, this reports NotInMode when no receipt is open.
    if (!Load(c.Store).open)
        return int(RC::NotInMode);
    return CancelOpen(c);
}

// --- the closes -------------------------------------------------------------

QVariantMap TagMap(const Tag& t) {
    // Nested members are written recursively under "m", and only when there are some.
    QVariantMap m{{QStringLiteral("n"), t.number},
                  {QStringLiteral("t"), t.type},
                  {QStringLiteral("v"), t.value}};
    QVariantList members;
    for (const Tag& x : t.members)
        members << TagMap(x);
    if (!members.isEmpty())
        m[QStringLiteral("m")] = members;
    return m;
}

QVariantList TagList(const std::vector<Tag>& tags) {
    QVariantList l;
    for (const Tag& t : tags)
        l << TagMap(t);
    return l;
}

QString Amount(Currency c) {
    // Amounts are formatted with exactly two decimals. Example: 5 becomes "5.00".
    return QString::number(c.ToDouble(), 'f', 2);
}

// The receipt as its fiscal document keeps it: driver property names for what
// FNFindDocument answers, the rest for the document's text.
QVariantMap DocumentProps(VRStore& s, const Receipt& r, const CloseResult& res, int taxType,
                          int receiptNumber, const QVariantMap& registration) {
    QVariantMap p;
    p[QStringLiteral("OperationType")] = SettlementSign(r.kind);
    p[QStringLiteral("Summ1")] = Amount(res.sum);
    p[QStringLiteral("TaxType")] = taxType;
    p[QStringLiteral("SessionNumber")] = int(s.GetInt(Key::kShiftNumber));
    p[QStringLiteral("ReceiptNumber")] = receiptNumber;
    // INN and the registration number are added only when a registration exists.
    if (!registration.isEmpty()) {
        p[QStringLiteral("INN")] = registration.value(QStringLiteral("INN"));
        p[QStringLiteral("KKTRegistrationNumber")] =
            registration.value(QStringLiteral("KKTRegistrationNumber"));
    }
    QVariantList items;
    for (const Entry& e : r.entries) {
        QVariantMap m{{QStringLiteral("kind"), int(e.kind)},
                      {QStringLiteral("name"), e.name},
                      {QStringLiteral("price"), Amount(e.price)},
                      {QStringLiteral("quantity"), e.quantity},
                      {QStringLiteral("sum"), Amount(e.sum)},
                      {QStringLiteral("rate"), e.rate},
                      {QStringLiteral("tax"), Amount(Currency::FromRaw(qAbs(e.TaxSum().raw)))},
                      {QStringLiteral("paymentTypeSign"), e.paymentTypeSign},
                      {QStringLiteral("paymentItemSign"), e.paymentItemSign},
                      {QStringLiteral("measureUnit"), e.measureUnit},
                      {QStringLiteral("itemStatus"), e.itemStatus},
                      {QStringLiteral("numerator"), e.numerator},
                      {QStringLiteral("denominator"), e.denominator},
                      {QStringLiteral("tags"), TagList(e.tags)}};
        items << m;
    }
    p[QStringLiteral("Items")] = items;
    QVariantList payments, taxes, turnover;
    for (const Currency& x : res.forms)
        payments << Amount(x);
    // Taxes and Turnover always carry kRateCount entries, zeros included.
    for (int i = 0; i < kRateCount; ++i) {
        taxes << Amount(res.taxes[size_t(i)]);
        turnover << Amount(res.turnover[size_t(i)]);
    }
    p[QStringLiteral("Forms")] = payments;
    p[QStringLiteral("Taxes")] = taxes;
    p[QStringLiteral("Turnover")] = turnover;
    p[QStringLiteral("Change")] = Amount(res.change);
    p[QStringLiteral("Rounding")] = Amount(res.rounding);
    p[QStringLiteral("Tags")] = TagList(r.tags);
    return p;
}

int Finish(VRContext& c, const CloseInput& in, int taxType, const QString& text, bool kpk = false) {
    Receipt r = Load(c.Store);
    if (!r.open)
        return int(RC::NotInMode);
    // A correction begun for a one-step build is closed by its own command, not here.
    if (r.begun)
        return int(RC::WrongAction);
    if (const int code = VRFiscal::CanMakeDocument(c.Store, c.Now(), true))
        return code;
    // Close computes the result without changing the receipt. A nonzero code means the payments or
    // adjustments were refused and nothing is stored.
    const CloseResult res = Close(r, in);
    if (res.code)
        return res.code;
    return Complete(c, r, res, taxType, text, {}, kpk);
}

CloseInput Payments(VRContext& c, int count) {
    CloseInput in;
    // Forms beyond count keep their default values in CloseInput.
    for (int i = 0; i < count; ++i)
        in.payments[size_t(i)] = InSum(c, kSumm[i]);
    return in;
}

int FNCloseCheckEx(VRContext& c) {
    CloseInput in = Payments(c, kPaymentCount);
    // TaxValue7 through 10 are read only with AddTaxesEnabled; otherwise they keep their defaults.
    const int taxes = c.InBool(P::AddTaxesEnabled) ? kRateCount : kBasicTaxValues;
    for (int i = 0; i < taxes; ++i)
        in.taxValues[size_t(i)] = InSum(c, kTaxValue[i]);
    in.roundingKopecks = c.InInt(P::RoundingSumm);
    return Finish(c, in, c.InInt(P::TaxType), c.InStr(P::StringForPrinting));
}

// The legacy closes: payments 1..4 (or 1..16), a discount on the receipt in
// percent.
int LegacyClose(VRContext& c, int payments, bool kpk = false) {
    CloseInput in = Payments(c, payments);
    in.discountPercent = c.In(P::DiscountOnCheck).toDouble();
    // A tax type of 0 lets Complete pick the first registered tax system.
    return Finish(c, in, 0, c.InStr(P::StringForPrinting), kpk);
}

int CloseCheck(VRContext& c) {
    return LegacyClose(c, 4);
}

int CloseCheckWithKPK(VRContext& c) {
    return LegacyClose(c, 4, true);
}

int CloseCheckEx(VRContext& c) {
    return LegacyClose(c, kPaymentCount);
}

// The close with an absolute discount and charge on the receipt.
int CloseCheckBel(VRContext& c) {
    CloseInput in = Payments(c, 4);
    in.discountPercent = c.In(P::DiscountOnCheck).toDouble();
    in.discount = InSum(c, P::DiscountValue);
    in.charge = InSum(c, P::ChargeValue);
    // This close passes no text for the slip.
    return Finish(c, in, 0, {});
}

// --- cash moves and the rest ---------------------------------------------------

int CashMove(VRContext& c, bool in) {
    VRStore& s = c.Store;
    // An open receipt is refused before any other check; no fiscal phase is checked here.
    if (Load(s).open)
        return int(RC::ReceiptOpen);
    VRFiscal::Prepare(s, c.Now());
    if (!VRFiscal::ShiftOpen(s))
        return int(RC::ShiftClosed);
    if (VRState::Mode(s) == VRState::ModeShiftOver24h)
        return int(RC::ShiftOver24h);
    const Currency sum = RoundKopecks(InSum(c, P::Summ1));
    if (sum.raw <= 0 || TooLarge(sum))
        return int(RC::CashRange);
    // Example: a drawer of 500 refuses a payout of 600 with NotEnoughCash.
    if (!in && sum > Drawer(s))
        return int(RC::NotEnoughCash);
    // Only a cash-in can overflow the drawer; a drawer past the range is
    // checked first, so the sum itself cannot overflow.
    if (in && (TooLarge(Drawer(s)) || TooLarge(Drawer(s) + sum)))
        return int(RC::CashOverflow);
    const Currency after = in ? Drawer(s) + sum : Drawer(s) - sum;
    // The slip prints before AddCashMove, so a print failure leaves the drawer unchanged.
    if (const int code = PrintSlip(c, QString::fromUtf8(in ? "ВНЕСЕНИЕ" : "ВЫПЛАТА"),
                                   {QStringLiteral("СУММА =%1").arg(Amount(sum)),
                                    QStringLiteral("НАЛИЧНОСТЬ В КАССЕ =%1").arg(Amount(after))}))
        return code;
    AddCashMove(s, sum, in);
    return 0;
}

int CashIncome(VRContext& c) {
    return CashMove(c, true);
}

int CashOutcome(VRContext& c) {
    return CashMove(c, false);
}

// The storage's non-clearable sums of the four kinds of receipt.
int FNGetNonClearableSumm(VRContext& c) {
    // Kind k reads register 243 + k and goes to Summ(k+1).
    constexpr int kNonClearable = 243;
    for (int k = 0; k < KindCount; ++k)
        c.Out(kSumm[k], QVariant::fromValue(VRTotals::Cash(c.Store, kNonClearable + k)));
    return 0;
}

int RepeatDocument(VRContext& c) {
    const QString text = c.Store.GetStr(Key::kLastDocument);
    if (text.isEmpty())
        return int(RC::NoDocumentToRepeat);
    // The copy prints in font 1 on the receipt ribbon with wrapping, and "КОПИЯ" is its first
    // line.
    return VRPrinter::PrintText(c.Store, c.Now(), QStringLiteral("КОПИЯ\n") + text, 1,
                                VRPrinter::Station{}, true);
}

// Nothing waits for a continuation: every document is printed whole.
int Nothing(VRContext&) {
    return 0;
}

} // namespace

int CancelOpen(VRContext& c) {
    const Receipt r = Load(c.Store);
    // With nothing open there is nothing to cancel: success, with nothing printed.
    if (!r.open)
        return 0;
    // The slip prints first: a failed print leaves the receipt open and the totals unchanged.
    if (const int code = PrintSlip(
            c, QStringLiteral("ЧЕК АННУЛИРОВАН"),
            {KindText(r.kind), QStringLiteral("ИТОГ =%1").arg(r.Total().ToDouble(), 0, 'f', 2)}))
        return code;
    AddCancelToTotals(c.Store, r);
    Save(c.Store, Receipt{});
    // The pending flag and the saved structure are cleared together with the receipt.
    c.Store.Set(Key::kFnPending, 0);
    SaveStructure(c.Store, std::nullopt);
    return 0;
}

int Complete(VRContext& c, Receipt& r, const CloseResult& res, int taxType, const QString& text,
             const QVariantMap& extraProps, bool kpk) {
    VRStore& s = c.Store;
    const QDateTime now = c.Now();
    // This check runs again because Complete is public and is reached from other closes.
    if (const int code = VRFiscal::CanMakeDocument(s, now, true))
        return code;
    // The tax system: one of those registered; none given, the first of them.
    const auto latest = VRFiscal::LatestRegistration(s);
    const QVariantMap registration = latest ? latest->props : QVariantMap{};
    const int registered = registration.value(QStringLiteral("TaxType")).toInt();
    // Taking the lowest set bit picks the first registered system. Example: registered 10 (bits 2
    // and 8) gives 2.
    if (taxType == 0)
        taxType = registered & -registered;
    // The system must be exactly one bit and among those registered. With no registration,
    // registered is 0, so every tax type is refused.
    if (taxType <= 0 || (taxType & (taxType - 1)) != 0 || (taxType & registered) == 0)
        return int(RC::FnTagMismatch);
    // Cash paid out of the drawer: no more than it holds.
    if ((r.kind == Buy || r.kind == ReturnSale) && res.forms[FormCash] > Drawer(s))
        return int(RC::NotEnoughCash);

    const int type =
        r.correction ? Ledgra::FNDocument::CorrectionReceipt : Ledgra::FNDocument::Receipt;
    // The number is only proposed here; it is stored after the slip prints, so a failed close does
    // not consume it.
    const int receiptNumber = int(s.GetInt(Key::kReceiptNumber)) + 1;
    QVariantMap props = DocumentProps(s, r, res, taxType, receiptNumber, registration);
    // Extra properties override those DocumentProps set under the same key.
    for (auto it = extraProps.begin(); it != extraProps.end(); ++it)
        props[it.key()] = it.value();
    // The document is made once: its number and sign go on the slip first.
    const auto doc = VRFiscal::PrepareDocument(s, now, type, props);
    const int number = doc.number;
    const quint32 sign = doc.fiscalSign;
    Slip slip{&r, &res, taxType, int(s.GetInt(Key::kShiftNumber)), receiptNumber, text, {}};
    slip.qr = VRFiscal::ReceiptQr(now, res.sum, VRFiscal::FnSerial(s), number, sign,
                                  SettlementSign(r.kind));
    // The slip first: a printer out of paper leaves the receipt open.
    if (const int code = PrintFiscal(c, now, type, ReceiptLines(s, slip), number, sign, slip.qr))
        return code;
    // After a successful print the document is stored, then the totals updated, the receipt
    // cleared and the counter advanced. A refusal before this point changes none of them.
    VRFiscal::StoreDocument(s, now, doc);
    AddCloseToTotals(s, r, res);
    Save(s, Receipt{});
    SaveStructure(s, std::nullopt);
    s.Set(Key::kReceiptNumber, receiptNumber);
    s.Set(Key::kFnPending, 0);
    if (c.Returns(P::Change))
        c.Out(P::Change, QVariant::fromValue(res.change));
    if (c.Returns(P::ReceiptNumber))
        c.Out(P::ReceiptNumber, receiptNumber);
    c.Out(P::DocumentNumber, doc.number);
    c.Out(P::FiscalSign, doc.fiscalSign);
    // Example: sign 1234567 and number 42 give "0001234567 #000042".
    if (kpk)
        c.Out(P::KPKStr, QStringLiteral("%1 #%2")
                             .arg(doc.fiscalSign, 10, 10, QLatin1Char('0'))
                             .arg(doc.number, 6, 10, QLatin1Char('0')));
    return 0;
}

void AddReceiptHandlers(VRHandlerTable& t) {
    t[MethodId::OpenCheck] = OpenCheck;
    t[MethodId::FNOpenCheckCorrection] = FNOpenCheckCorrection;
    t[MethodId::FNOperation] = FNOperation;
    t[MethodId::CheckSubTotal] = CheckSubTotal;
    t[MethodId::FNCloseCheckEx] = FNCloseCheckEx;
    t[MethodId::CancelCheck] = CancelCheck;
    // SysAdminCancelCheck shares CancelCheck, and SaleEx below shares Sale's handler;
    // ContinuePrint and Beep do nothing.
    t[MethodId::SysAdminCancelCheck] = CancelCheck;
    t[MethodId::Sale] = [](VRContext& c) { return LegacyOperation(c, Sale); };
    t[MethodId::SaleEx] = [](VRContext& c) { return LegacyOperation(c, Sale); };
    t[MethodId::Buy] = [](VRContext& c) { return LegacyOperation(c, Buy); };
    t[MethodId::ReturnSale] = [](VRContext& c) { return LegacyOperation(c, ReturnSale); };
    t[MethodId::ReturnBuy] = [](VRContext& c) { return LegacyOperation(c, ReturnBuy); };
    t[MethodId::Storno] = StornoCmd;
    t[MethodId::Discount] = [](VRContext& c) { return Adjustment(c, EntryKind::Discount); };
    t[MethodId::Charge] = [](VRContext& c) { return Adjustment(c, EntryKind::Charge); };
    t[MethodId::StornoDiscount] = [](VRContext& c) {
        return Adjustment(c, EntryKind::StornoDiscount);
    };
    t[MethodId::StornoCharge] = [](VRContext& c) { return Adjustment(c, EntryKind::StornoCharge); };
    t[MethodId::ExcisableOperation] = ExcisableOperation;
    t[MethodId::CloseCheck] = CloseCheck;
    t[MethodId::CloseCheckWithKPK] = CloseCheckWithKPK;
    t[MethodId::CloseCheckEx] = CloseCheckEx;
    t[MethodId::CloseCheckBel] = CloseCheckBel;
    t[MethodId::CashIncome] = CashIncome;
    t[MethodId::CashOutcome] = CashOutcome;
    t[MethodId::FNGetNonClearableSumm] = FNGetNonClearableSumm;
    t[MethodId::FNGetNonClearableSummEx] = FNGetNonClearableSumm;
    t[MethodId::RepeatDocument] = RepeatDocument;
    t[MethodId::ContinuePrint] = Nothing;
    t[MethodId::Beep] = Nothing;
}

} // namespace VRReceipt

// The receipt handlers go in first, then the tag, correction and report handlers.
void VRReceipt::AddHandlers(VRHandlerTable& t) {
    AddReceiptHandlers(t);
    AddTagHandlers(t);
    AddCorrectionHandlers(t);
    AddReportHandlers(t);
}
