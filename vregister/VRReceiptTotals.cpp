// The registers a receipt changes: those of the receipt being built while it
// is built, those of the shift and of the fiscal storage when it closes, and
// the cash in the drawer.

#include "vregister/VRReceiptPrivate.h"

#include "vregister/VRTotals.h"

namespace VRReceipt {
namespace {

using VRTotals::Batch;

// Counts live in cash registers too, scaled by this factor: Count(3) is a Currency whose raw value
// is 30000.
constexpr qint64 kRawPerUnit = 10000;

// Cash registers (0..255): a kind k adds k to the first register of a block
// of four; departments and forms of payment repeat such blocks.
namespace Cash {
// Each base takes an offset: the receipt kind k for most, 4 * (department - 1) + k for departments
// and 4 * i + k for forms of payment. The department block spans 64 registers, so DeptIndex stays
// inside it only for departments 1..16.
enum : int {
    DeptInReceipt = 0,
    DeptInShift = 64,
    DiscountsInReceipt = 128,
    DiscountsInShift = 132,
    ChargesInReceipt = 136,
    ChargesInShift = 140,
    StornoInReceipt = 144,
    StornoInShift = 148,
    PaymentsInShift = 152,
    TaxInShift = 216,
    CashInShift = 240,
    // One register for every kind: Drawer() reads it, and closing a receipt and cash moves change
    // it.
    Drawer = 241,
    CashOutShift = 242,
    NonClearable = 243,
    ShiftSum = 247,
    ReceiptSum = 251,
    ChangeInShift = 255,
};
}
// Operation registers (0..255).
namespace Ops {
enum : int {
    DeptInReceipt = 0,
    DeptInShift = 64,
    DiscountsInShift = 128,
    ChargesInShift = 132,
    StornoInShift = 136,
    ReceiptsInShift = 140,
    Receipts = 144,
    CancelledInShift = 148,
    CashIns = 152,
    CashOuts = 153,
    CashInsTotal = 154,
    CashOutsTotal = 155,
    PaymentsInShift = 156,
    TaxesInShift = 172,
    Cancelled = 182,
    CorrectionsInShift = 187,
    Corrections = 191,
    ReceiptsOfFn = 196, // low half of a 32-bit pair
    PositionsInReceipt = 200,
    PositionsInShift = 204,
    DiscountsInReceipt = 208,
    ChargesInReceipt = 212,
    StornoInReceipt = 216,
};
}
// The extended cash registers (4096..4490).
namespace Ex {
// Where AddCountSum writes, a base register holds the count and the next one holds the sum, so
// CashInsInShift uses 4283 and 4284 and CashOutsInShift starts at 4285.
enum : int {
    TurnoverInShift = 4096,
    TaxInShift = 4120,
    FormsInShift = 4144,
    SubjectsInShift = 4164,
    ReceiptsInShift = 4228,
    CorrectionsInShift = 4229,
    CorrectionBlocksInShift = 4231,
    CashInsInShift = 4283, // count, then sum; then cash-outs, cancelled, storno
    CashOutsInShift = 4285,
    CancelledInShift = 4287,
    StornoInShift = 4289,
    ReceiptBlocksOfFn = 4294,
    CashInsOfFn = 4346,
    CashOutsOfFn = 4348,
    CancelledOfFn = 4350,
    StornoOfFn = 4352,
    CorrectionsOfFn = 4355,
    AgentsOfFn = 4357,
    ReturnsOfFn = 4359,
    SubjectsOfFn = 4362,
    TurnoverOfFn = 4426,
    TaxOfFn = 4450,
    FormsOfFn = 4474,
    // Forms from kFormsWithFnRegs up have no registers of their own, so all their sums accumulate
    // in this single register.
    CounterOfFn = 4490,
};
}
// A receipt block of the extended registers: 12 sums and a count a kind.
constexpr int kBlock = 13;
// Columns inside a block: the total at 0, form f at 1 + f, rate r at 6 + r and the count at 12.
// For kind 2 of a plain receipt the block starts at 4294 + 26 = 4320, and its count is at 4332.
enum BlockColumn { ColTotal = 0, ColForms = 1, ColTaxes = 6, ColCount = 12 };
// Payment subjects with registers of their own: 1..16.
constexpr int kSubjectRegs = 16;
constexpr int kFormsWithFnRegs = 4;

// Puts a count into a cash register at the scale of kRawPerUnit.
Currency Count(qint64 n) {
    return Currency::FromRaw(n * kRawPerUnit);
}

// A count and a sum kept side by side.
void AddCountSum(Batch& b, int reg, Currency sum) {
    // Adds one to the count register and the sum to the register after it.
    b.AddCash(reg, Count(1));
    b.AddCash(reg + 1, sum);
}

// A department of 0 or less counts as department 1. Department 3 with kind 1 gives 4 * 2 + 1 = 9.
int DeptIndex(const Entry& e, int kind) {
    return 4 * (qMax(1, e.department) - 1) + kind;
}

// Only tag numbers are compared. The document's own tags are searched for 1057 and each item's
// tags for 1222, and the first match ends the search.
bool HasAgentTag(const Receipt& r) {
    constexpr int kAgentSign = 1057, kItemAgentSign = 1222;
    for (const Tag& t : r.tags)
        if (t.number == kAgentSign)
            return true;
    for (const Entry& e : r.entries)
        for (const Tag& t : e.tags)
            if (t.number == kItemAgentSign)
                return true;
    return false;
}

} // namespace

Currency Drawer(VRStore& s) {
    return VRTotals::Cash(s, Cash::Drawer);
}

// Called as each entry joins the open receipt, so the receipt registers follow it while it is
// built. Every change goes into one batch and is written only by the final Apply.
void AddEntryToReceiptRegisters(VRStore& s, int k, const Entry& e) {
    Batch b;
    b.AddCash(Cash::ReceiptSum + k, e.Signed());
    switch (e.kind) {
    case EntryKind::Item:
        b.AddCash(Cash::DeptInReceipt + DeptIndex(e, k), e.sum);
        b.AddOperation(Ops::DeptInReceipt + DeptIndex(e, k), 1);
        b.AddOperation(Ops::PositionsInReceipt + k, 1);
        break;
    // A storno takes its sum back out of the department register and adds it to the storno
    // register.
    case EntryKind::Storno:
        b.AddCash(Cash::DeptInReceipt + DeptIndex(e, k), Currency{} - e.sum);
        b.AddCash(Cash::StornoInReceipt + k, e.sum);
        b.AddOperation(Ops::StornoInReceipt + k, 1);
        break;
    // The discount register takes the negation of Signed(), and a StornoDiscount counts -1,
    // undoing one Discount's count. Charges below follow the same pattern without the negation.
    case EntryKind::Discount:
    case EntryKind::StornoDiscount:
        b.AddCash(Cash::DiscountsInReceipt + k, Currency{} - e.Signed());
        b.AddOperation(Ops::DiscountsInReceipt + k, e.kind == EntryKind::Discount ? 1 : -1);
        break;
    case EntryKind::Charge:
    case EntryKind::StornoCharge:
        b.AddCash(Cash::ChargesInReceipt + k, e.Signed());
        b.AddOperation(Ops::ChargesInReceipt + k, e.kind == EntryKind::Charge ? 1 : -1);
        break;
    }
    b.Apply(s);
}

// The entries are walked again to carry their sums into the shift and storage registers. The
// receipt's own registers are cleared only after Apply, so the batch is built from the receipt and
// CloseResult alone.
void AddCloseToTotals(VRStore& s, const Receipt& r, const CloseResult& res) {
    Batch b;
    const int k = r.kind;
    for (const Entry& e : r.entries) {
        switch (e.kind) {
        case EntryKind::Item:
            b.AddCash(Cash::DeptInShift + DeptIndex(e, k), e.sum);
            b.AddOperation(Ops::DeptInShift + DeptIndex(e, k), 1);
            b.AddOperation(Ops::PositionsInShift + k, 1);
            // Items with a payment subject outside 1..16 add nothing to the subject registers.
            if (e.paymentItemSign >= 1 && e.paymentItemSign <= kSubjectRegs) {
                const int i = 4 * (e.paymentItemSign - 1) + k;
                b.AddCash(Ex::SubjectsInShift + i, e.sum);
                b.AddCash(Ex::SubjectsOfFn + i, e.sum);
            }
            break;
        case EntryKind::Storno:
            b.AddCash(Cash::DeptInShift + DeptIndex(e, k), Currency{} - e.sum);
            b.AddCash(Cash::StornoInShift + k, e.sum);
            b.AddOperation(Ops::StornoInShift + k, 1);
            AddCountSum(b, Ex::StornoInShift, e.sum);
            AddCountSum(b, Ex::StornoOfFn, e.sum);
            break;
        case EntryKind::Discount:
        case EntryKind::StornoDiscount:
            b.AddCash(Cash::DiscountsInShift + k, Currency{} - e.Signed());
            b.AddOperation(Ops::DiscountsInShift + k, e.kind == EntryKind::Discount ? 1 : -1);
            break;
        case EntryKind::Charge:
        case EntryKind::StornoCharge:
            b.AddCash(Cash::ChargesInShift + k, e.Signed());
            b.AddOperation(Ops::ChargesInShift + k, e.kind == EntryKind::Charge ? 1 : -1);
            break;
        }
    }
    // Discounts and charges on the whole receipt come from the close result and count only when
    // non-zero.
    if (res.receiptDiscount.raw) {
        b.AddCash(Cash::DiscountsInShift + k, res.receiptDiscount);
        b.AddOperation(Ops::DiscountsInShift + k, 1);
    }
    if (res.receiptCharge.raw) {
        b.AddCash(Cash::ChargesInShift + k, res.receiptCharge);
        b.AddOperation(Ops::ChargesInShift + k, 1);
    }
    // Payments by type; the cash net of the change.
    for (int i = 0; i < kPaymentCount; ++i) {
        // Form 0 is booked net of the change: 1000 paid in cash with 150 change books 850. A form
        // whose net is zero is skipped.
        const Currency p = i == 0 ? res.payments[0] - res.change : res.payments[size_t(i)];
        if (p.raw == 0)
            continue;
        b.AddCash(Cash::PaymentsInShift + 4 * i + k, p);
        b.AddOperation(Ops::PaymentsInShift + i, 1);
    }
    // Turnover and tax by rate (the rates with registers).
    const int block =
        (r.correction ? Ex::CorrectionBlocksInShift : Ex::ReceiptBlocksOfFn) + kBlock * k;
    for (int rate = 0; rate < kRegisterRates; ++rate) {
        const Currency turnover = res.turnover[size_t(rate)], tax = res.taxes[size_t(rate)];
        // A rate with neither turnover nor tax is left out, so its operation count does not grow.
        if (turnover.raw == 0 && tax.raw == 0)
            continue;
        const int i = 4 * rate + k;
        b.AddCash(Cash::TaxInShift + i, tax);
        b.AddOperation(Ops::TaxesInShift + rate, 1);
        b.AddCash(Ex::TurnoverInShift + i, turnover);
        b.AddCash(Ex::TaxInShift + i, tax);
        b.AddCash(Ex::TurnoverOfFn + i, turnover);
        b.AddCash(Ex::TaxOfFn + i, tax);
        b.AddCash(block + ColTaxes + rate, tax);
    }
    for (int f = 0; f < FormCount; ++f) {
        const Currency sum = res.forms[size_t(f)];
        if (sum.raw == 0)
            continue;
        b.AddCash(Ex::FormsInShift + 4 * f + k, sum);
        // A form below kFormsWithFnRegs has its own storage register. Any later form goes into
        // CounterOfFn.
        b.AddCash(f < kFormsWithFnRegs ? Ex::FormsOfFn + 4 * f + k : int(Ex::CounterOfFn), sum);
        b.AddCash(block + ColForms + f, sum);
    }
    b.AddCash(block + ColTotal, res.sum);
    b.AddCash(block + ColCount, Count(1));
    b.AddCash(Cash::NonClearable + k, res.sum);
    b.AddCash(Cash::ShiftSum + k, res.sum);
    // Change goes into a single register that kind does not offset.
    if (res.change.raw)
        b.AddCash(Cash::ChangeInShift, res.change);
    // The drawer takes the cash of sales and returns of buys, gives that of
    // buys and returns of sales.
    const Currency cash = res.forms[FormCash];
    // Only the cash form moves the drawer: it rises for Sale and ReturnBuy and falls for every
    // other kind.
    b.AddCash(Cash::Drawer, k == Sale || k == ReturnBuy ? cash : Currency{} - cash);
    b.AddOperation(Ops::ReceiptsInShift + k, 1);
    b.AddOperation(Ops::Receipts + k, 1);
    // A count across all kinds, so it has no k offset.
    b.AddOperation(Ops::ReceiptsOfFn, 1);
    if (r.correction) {
        b.AddCash(Ex::CorrectionsInShift, Count(1));
        AddCountSum(b, Ex::CorrectionsOfFn, res.sum);
        b.AddOperation(Ops::CorrectionsInShift + k, 1);
        b.AddOperation(Ops::Corrections + k, 1);
    } else {
        b.AddCash(Ex::ReceiptsInShift, Count(1));
    }
    // Both return kinds add to one count and sum pair.
    if (k == ReturnSale || k == ReturnBuy)
        AddCountSum(b, Ex::ReturnsOfFn, res.sum);
    if (HasAgentTag(r))
        AddCountSum(b, Ex::AgentsOfFn, res.sum);
    b.Apply(s);
    // Runs after Apply, so the receipt registers are cleared only once the totals are written.
    VRTotals::ClearReceipt(s);
}

// A cancelled receipt changes only counts and the cancelled count and sum pairs, using r.Total()
// as the sum. No shift sum, payment or drawer register is touched.
void AddCancelToTotals(VRStore& s, const Receipt& r) {
    Batch b;
    const Currency total = r.Total();
    b.AddOperation(Ops::CancelledInShift + r.kind, 1);
    b.AddOperation(Ops::Cancelled, 1);
    AddCountSum(b, Ex::CancelledInShift, total);
    AddCountSum(b, Ex::CancelledOfFn, total);
    b.Apply(s);
    VRTotals::ClearReceipt(s);
}

// in selects the cash-in or cash-out registers. The drawer rises by the amount for a cash-in and
// falls by it for a cash-out.
void AddCashMove(VRStore& s, Currency amount, bool in) {
    Batch b;
    b.AddCash(in ? Cash::CashInShift : Cash::CashOutShift, amount);
    b.AddCash(Cash::Drawer, in ? amount : Currency{} - amount);
    b.AddOperation(in ? Ops::CashIns : Ops::CashOuts, 1);
    b.AddOperation(in ? Ops::CashInsTotal : Ops::CashOutsTotal, 1);
    AddCountSum(b, in ? Ex::CashInsInShift : Ex::CashOutsInShift, amount);
    AddCountSum(b, in ? Ex::CashInsOfFn : Ex::CashOutsOfFn, amount);
    b.Apply(s);
}

} // namespace VRReceipt
