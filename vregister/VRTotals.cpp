// The virtual register's totals: cash and operation registers, wares.
//
// Result codes, as a register answers them:
// * a register number out of range, a ware code below 1, or a ware entry that
//   does not fit (department, price, text, tax group): RC::BadParameters;
// * a ware code the base lacks: RC::WareNotFound.

#include "vregister/VRTotals.h"

#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

using P = PropertyId;

// The kinds of the rows of `totals`.
enum Kind { KindCash = 0, KindOperation = 1 };

// 65536 is the modulus of a 16-bit operation register, and kWord (65536 squared) is the modulus of
// a paired 32-bit counter.
constexpr qint64 kHalf = 65536;
constexpr qint64 kWord = kHalf * kHalf;

// Ware entries: departments as the section table has them (0: none), the
// price in whole kopecks up to five bytes of them, the tax groups 0..4.
constexpr int kMaxDepartment = 16;
constexpr qint64 kMaxPriceKopecks = 0xFFFFFFFFFFLL;
// Currency keeps 100 raw units per kopeck and 10000 per whole unit, so a price must be a multiple
// of 100 raw units.
constexpr qint64 kRawPerKopeck = 100;
constexpr qint64 kRawPerUnit = 10000;
constexpr int kMaxWareName = 128;
constexpr int kMaxTaxGroup = 4;

// A missing row reads as 0, which is how the sparse table stores a register at zero.
qint64 Value(VRStore& s, Kind kind, int reg) {
    const auto v =
        s.Scalar("SELECT value FROM totals WHERE kind = ?1 AND reg = ?2", {int(kind), reg});
    return v ? v->toLongLong() : 0;
}

// A register at zero has no row.
void SetValue(VRStore& s, Kind kind, int reg, qint64 value) {
    // Deleting rather than storing 0 keeps the rule that only non-zero registers have rows;
    // ClearShift and Batch::Apply both depend on it.
    if (value == 0) {
        s.Exec("DELETE FROM totals WHERE kind = ?1 AND reg = ?2", {int(kind), reg});
        return;
    }
    // The upsert creates the row on a register's first non-zero value and replaces it afterwards.
    s.Exec("INSERT INTO totals (kind, reg, value) VALUES (?1, ?2, ?3) "
           "ON CONFLICT(kind, reg) DO UPDATE SET value = excluded.value",
           {int(kind), reg, value});
}

// C++ % keeps the sign of the dividend, so a negative remainder is shifted up by one modulus.
// Wrap(-1, 65536) is 65535, and Wrap(-65537, 65536) is also 65535.
qint64 Wrap(qint64 v, qint64 modulus) {
    v %= modulus;
    return v < 0 ? v + modulus : v;
}

// A register by (kind, number), and its value before and after a batch.
using RegKey = std::pair<int, int>;
// Apply starts both fields at the stored value and changes only after, so comparing them shows
// which rows need writing.
struct RegValues {
    qint64 before = 0, after = 0;
};
// Statements of a batch take this many registers each at most.
constexpr size_t kRegsPerStatement = 100;

// The statement for n registers (1..kRegsPerStatement), made once: the reads
// are lookups joined by UNION ALL, which needs no temporary table; the writes
// one row each.
const QByteArray& ReadSql(size_t n) {
    // Built once on first use. Entry n holds n lookups with parameters ?1..?2n; for example n = 2
    // reads kind ?1 with reg ?2, UNION ALL kind ?3 with reg ?4. Entry 0 is empty and never asked
    // for.
    static const std::vector<QByteArray> sql = [] {
        std::vector<QByteArray> out(kRegsPerStatement + 1);
        for (size_t i = 1; i <= kRegsPerStatement; ++i)
            out[i] = out[i - 1] + (i > 1 ? " UNION ALL " : "") +
                     "SELECT kind, reg, value FROM totals WHERE kind = ?" +
                     QByteArray::number(2 * i - 1) + " AND reg = ?" + QByteArray::number(2 * i);
        return out;
    }();
    return sql[n];
}

// Entry n is one upsert with n row triples; for n = 2 the values are (?1, ?2, ?3), (?4, ?5, ?6).
const QByteArray& WriteSql(size_t n) {
    static const std::vector<QByteArray> sql = [] {
        std::vector<QByteArray> rows(kRegsPerStatement + 1), out(kRegsPerStatement + 1);
        for (size_t i = 1; i <= kRegsPerStatement; ++i) {
            rows[i] = rows[i - 1] + (i > 1 ? ", " : "") + "(?" + QByteArray::number(3 * i - 2) +
                      ", ?" + QByteArray::number(3 * i - 1) + ", ?" + QByteArray::number(3 * i) +
                      ')';
            out[i] = "INSERT INTO totals (kind, reg, value) VALUES " + rows[i] +
                     " ON CONFLICT(kind, reg) DO UPDATE SET value = excluded.value";
        }
        return out;
    }();
    return sql[n];
}

// The values of the registers, a hundred of them to a statement.
void ReadValues(VRStore& s, std::map<RegKey, RegValues>& regs) {
    // Walks the map in chunks of up to 100 keys. Registers without a row keep before = after = 0.
    auto it = regs.begin();
    while (it != regs.end()) {
        std::vector<QVariant> args;
        for (size_t n = 0; it != regs.end() && n < kRegsPerStatement; ++it, ++n) {
            args.emplace_back(it->first.first);
            args.emplace_back(it->first.second);
        }
        // The statement is chosen by the chunk's key count, which is always between 1 and 100
        // because the loop only runs while keys remain.
        for (const auto& r : s.Query(ReadSql(args.size() / 2).constData(), args)) {
            // Each returned row matches a key that is already in the map, so this lookup finds
            // that entry and inserts nothing.
            RegValues& v = regs[{int(r[0].toLongLong()), int(r[1].toLongLong())}];
            v.before = v.after = r[2].toLongLong();
        }
    }
}

// New values of registers, none of them zero, a hundred to a statement.
void WriteValues(VRStore& s, const std::vector<std::pair<RegKey, qint64>>& values) {
    // Empty input runs no statement. The keys come from a map, so no key appears twice within one
    // multi-row upsert.
    for (size_t from = 0; from < values.size(); from += kRegsPerStatement) {
        std::vector<QVariant> args;
        for (size_t i = from; i < values.size() && i < from + kRegsPerStatement; ++i) {
            args.emplace_back(values[i].first.first);
            args.emplace_back(values[i].first.second);
            args.emplace_back(values[i].second);
        }
        s.Exec(WriteSql(args.size() / 3).constData(), args);
    }
}

// Whether the register is a half of a 32-bit pair in some model.
bool MayPairUp(int reg) {
    // The union of both models' halves (185, 186 and 195..199). A register outside it never pairs,
    // so the model profile does not have to be read for it.
    static const QSet<int> halves = [] {
        QSet<int> out;
        for (const bool capFN : {false, true})
            for (const auto& [low, high] : VRTotals::Pairs(capFN))
                out << low << high;
        return out;
    }();
    return halves.contains(reg);
}

bool CapFN(VRStore& s) {
    return VRProfile::Current(s).capFN;
}

// The order follows the WareReg enumeration, so index r is the output property for WareReg(r).
const P kWareRegProps[VRTotals::WareRegCount] = {
    P::RegSaleRec,     P::RegBuyRec,     P::RegSaleReturnRec,     P::RegBuyReturnRec,
    P::RegSaleSession, P::RegBuySession, P::RegSaleReturnSession, P::RegBuyReturnSession,
};
const P kTaxProps[4] = {P::Tax1, P::Tax2, P::Tax3, P::Tax4};

// Accepts only 0..255; the extended cash registers go through GetCashRegEx.
int GetCashReg(VRContext& c) {
    const int reg = c.InInt(P::RegisterNumber);
    if (!VRTotals::IsCashReg(reg))
        return int(RC::BadParameters);
    c.Out(P::ContentsOfCashRegister, QVariant::fromValue(VRTotals::Cash(c.Store, reg)));
    c.Out(P::NameCashReg, VRTotals::CashRegName(reg));
    return 0;
}

int GetCashRegEx(VRContext& c) {
    const int reg = c.InInt(P::RegisterNumber);
    if (!VRTotals::IsCashRegEx(reg))
        return int(RC::BadParameters);
    c.Out(P::ContentsOfCashRegister, QVariant::fromValue(VRTotals::Cash(c.Store, reg)));
    c.Out(P::NameCashRegEx, VRTotals::CashRegExName(reg));
    return 0;
}

// The name depends on whether the model has a fiscal storage, because the 32-bit pairs sit at
// different numbers.
int GetOperationReg(VRContext& c) {
    const int reg = c.InInt(P::RegisterNumber);
    if (!VRTotals::IsOperationReg(reg))
        return int(RC::BadParameters);
    c.Out(P::ContentsOfOperationRegister, VRTotals::Operation(c.Store, reg));
    c.Out(P::NameOperationReg, VRTotals::OperationRegName(reg, CapFN(c.Store)));
    return 0;
}

// The ware code of a request: 0 and below name no ware.
int WareCodeIn(VRContext& c, int* code) {
    *code = c.InInt(P::WareCode);
    // The code is written out even when it is rejected, but callers stop on a non-zero result.
    return *code >= 1 ? 0 : int(RC::BadParameters);
}

int ReadWare(VRContext& c) {
    int code = 0;
    if (const int rc = WareCodeIn(c, &code))
        return rc;
    const auto w = VRTotals::FindWare(c.Store, code);
    if (!w)
        return int(RC::WareNotFound);
    c.Out(P::Department, w->department);
    c.Out(P::Price, QVariant::fromValue(w->price));
    c.Out(P::StringForPrinting, w->name);
    for (int i = 0; i < 4; ++i)
        c.Out(kTaxProps[i], w->tax[i]);
    return 0;
}

// Takes every field from the request and leaves all range checks to PutWare, which gives its
// result code unchanged.
int UpdateWare(VRContext& c) {
    VRTotals::Ware w;
    if (const int rc = WareCodeIn(c, &w.code))
        return rc;
    w.department = c.InInt(P::Department);
    w.price = c.In(P::Price).value<Currency>();
    w.name = c.InStr(P::StringForPrinting);
    for (int i = 0; i < 4; ++i)
        w.tax[i] = c.InInt(kTaxProps[i]);
    return VRTotals::PutWare(c.Store, w);
}

// Named apart from VRTotals::RemoveWare, which does the deleting and reports whether the ware
// existed.
int RemoveWareCmd(VRContext& c) {
    int code = 0;
    if (const int rc = WareCodeIn(c, &code))
        return rc;
    return VRTotals::RemoveWare(c.Store, code) ? 0 : int(RC::WareNotFound);
}

int GetWareBaseCashRegs(VRContext& c) {
    int code = 0;
    if (const int rc = WareCodeIn(c, &code))
        return rc;
    if (!VRTotals::FindWare(c.Store, code))
        return int(RC::WareNotFound);
    // Echoes the code, then the eight money registers of the ware, each 0 if it has no row.
    c.Out(P::WareCode, code);
    for (int r = 0; r < VRTotals::WareRegCount; ++r)
        c.Out(kWareRegProps[r],
              QVariant::fromValue(VRTotals::WareCash(c.Store, code, VRTotals::WareReg(r))));
    return 0;
}

} // namespace

namespace VRTotals {

// Serves both the standard and the extended numbers from the same cash kind of rows; any other
// number reads as zero instead of failing.
Currency Cash(VRStore& s, int reg) {
    if (!IsCashReg(reg) && !IsCashRegEx(reg))
        return {};
    return Currency::FromRaw(Value(s, KindCash, reg));
}

void AddCash(VRStore& s, int reg, Currency amount) {
    if (!IsCashReg(reg) && !IsCashRegEx(reg))
        throw std::out_of_range("cash register out of range");
    qint64 sum = 0;
    // On overflow the throw comes before SetValue, so the stored value is left as it was.
    if (__builtin_add_overflow(Value(s, KindCash, reg), amount.raw, &sum))
        throw std::overflow_error("cash register overflow");
    SetValue(s, KindCash, reg, sum);
}

int Operation(VRStore& s, int reg) {
    return IsOperationReg(reg) ? int(Value(s, KindOperation, reg)) : 0;
}

// Combines the low half with the high half times 65536, truncated to 32 bits. For example, low 5
// and high 2 give 131077.
quint32 Counter32(VRStore& s, int lowReg) {
    return quint32(Value(s, KindOperation, lowReg) + Value(s, KindOperation, lowReg + 1) * kHalf);
}

void AddOperation(VRStore& s, int reg, qint64 count) {
    if (!IsOperationReg(reg))
        throw std::out_of_range("operation register out of range");
    // Whichever half is named, the whole 32-bit counter is updated. Adding 1 with low 65535 and
    // high 0 gives low 0 and high 1.
    for (const auto& [low, high] : Pairs(CapFN(s))) {
        if (reg != low && reg != high)
            continue;
        // Wrapping the count modulo 2^32 first makes a negative count subtract, wrapping below
        // zero.
        const qint64 total = Wrap(qint64(Counter32(s, low)) + Wrap(count, kWord), kWord);
        SetValue(s, KindOperation, low, total % kHalf);
        SetValue(s, KindOperation, high, total / kHalf);
        return;
    }
    // An unpaired register wraps at 65536: 65535 plus 1 gives 0, and its row is then deleted.
    SetValue(s, KindOperation, reg, Wrap(Value(s, KindOperation, reg) + Wrap(count, kHalf), kHalf));
}

// The range check happens here, when the operation is queued, so a bad number throws before Apply
// reads anything.
void Batch::AddCash(int reg, Currency amount) {
    if (!IsCashReg(reg) && !IsCashRegEx(reg))
        throw std::out_of_range("cash register out of range");
    FOps.push_back({true, reg, amount.raw});
}

void Batch::AddOperation(int reg, qint64 count) {
    if (!IsOperationReg(reg))
        throw std::out_of_range("operation register out of range");
    FOps.push_back({false, reg, count});
}

// Runs in four steps: gather every register touched, read them all, replay the queued operations
// in memory, then write only the changes. Because every overflow check happens before the first
// write, a throw leaves the store as it was.
void Batch::Apply(VRStore& s) {
    if (FOps.empty())
        return;
    // The registers by (kind, number): their values before and after.
    std::map<RegKey, RegValues> regs;
    std::vector<std::pair<int, int>> pairs;
    for (const Op& op : FOps) {
        if (op.cash) {
            // Indexing with [] inserts a default entry, which registers the key for reading.
            regs[{KindCash, op.reg}];
            continue;
        }
        // Which registers pair up depends on the model: asked only for a
        // register that pairs up in some model.
        if (pairs.empty() && MayPairUp(op.reg))
            pairs = Pairs(CapFN(s));
        // Both halves of a pair are registered, even when only one is named, because the carry
        // needs the other half.
        regs[{KindOperation, op.reg}];
        for (const auto& [low, high] : pairs)
            if (op.reg == low || op.reg == high) {
                regs[{KindOperation, low}];
                regs[{KindOperation, high}];
            }
    }
    // From here on every key used already has its entry, so the value lambda only looks entries
    // up.
    ReadValues(s, regs);
    // Working on after lets repeated additions to one register build on each other, in the same
    // order as separate calls would.
    auto value = [&regs](Kind kind, int reg) -> qint64& { return regs[{kind, reg}].after; };
    // As AddCash and AddOperation compute, one after another.
    for (const Op& op : FOps) {
        if (op.cash) {
            qint64& v = value(KindCash, op.reg);
            // The add writes into after in place; a throw happens before anything reaches the
            // store.
            if (__builtin_add_overflow(v, op.amount, &v))
                throw std::overflow_error("cash register overflow");
            continue;
        }
        // pairs is empty when no queued operation could pair, and then every operation register is
        // treated as 16-bit.
        const auto pair = std::find_if(pairs.begin(), pairs.end(), [&op](const auto& p) {
            return op.reg == p.first || op.reg == p.second;
        });
        if (pair != pairs.end()) {
            qint64& low = value(KindOperation, pair->first);
            qint64& high = value(KindOperation, pair->second);
            const qint64 total =
                Wrap(qint64(quint32(low + high * kHalf)) + Wrap(op.amount, kWord), kWord);
            low = total % kHalf;
            high = total / kHalf;
        } else {
            qint64& v = value(KindOperation, op.reg);
            // The same 16-bit arithmetic as AddOperation.
            v = Wrap(v + Wrap(op.amount, kHalf), kHalf);
        }
    }
    std::vector<std::pair<RegKey, qint64>> changed;
    for (const auto& [key, v] : regs) {
        // A register that returned to its starting value, including one that started and stayed at
        // 0, is not written.
        if (v.after == v.before)
            continue;
        // A register that became zero loses its row, the same way SetValue does it, instead of
        // going into the upsert.
        if (v.after == 0)
            SetValue(s, Kind(key.first), key.second, 0);
        else
            changed.emplace_back(key, v.after);
    }
    WriteValues(s, changed);
}

void Clear(VRStore& s) {
    s.Exec("DELETE FROM totals");
}

// Matches the two substrings the shift registers' names contain.
static bool IsShiftName(const QString& name) {
    return name.contains(QStringLiteral("в смене")) || name.contains(QStringLiteral("за смену"));
}

void ClearShift(VRStore& s) {
    // The operation register names depend on the fiscal storage flag, so it is read once for the
    // whole scan.
    const bool capFN = CapFN(s);
    // Registers are kept sparsely: only the rows there are need a look.
    for (const auto& r : s.Query("SELECT kind, reg FROM totals")) {
        const int kind = int(r[0].toLongLong()), reg = int(r[1].toLongLong());
        // A cash row uses the extended name when its number is in the extended range. A number
        // with no name gives an empty string and is kept.
        const QString name = kind == KindOperation ? OperationRegName(reg, capFN)
                             : IsCashRegEx(reg)    ? CashRegExName(reg)
                                                   : CashRegName(reg);
        if (IsShiftName(name))
            SetValue(s, Kind(kind), reg, 0);
    }
}

// These ranges are the registers whose names in VRTotalsNames end with "в чеке". If the table
// changes, they must follow it.
void ClearReceipt(VRStore& s) {
    // The receipt's blocks of the cash and the operation registers.
    s.Exec(
        "DELETE FROM totals WHERE (kind = ?1 AND (reg BETWEEN 0 AND 63 OR reg BETWEEN 128 AND 131 "
        "OR reg BETWEEN 136 AND 139 OR reg BETWEEN 144 AND 147 OR reg BETWEEN 251 AND 254)) "
        "OR (kind = ?2 AND (reg BETWEEN 0 AND 63 OR reg BETWEEN 200 AND 203 "
        "OR reg BETWEEN 208 AND 241))",
        {int(KindCash), int(KindOperation)});
}

// A zero amount deletes the row, the same way an add that reaches zero does.
void SetCash(VRStore& s, int reg, Currency amount) {
    if (!IsCashReg(reg) && !IsCashRegEx(reg))
        throw std::out_of_range("cash register out of range");
    SetValue(s, KindCash, reg, amount.raw);
}

// Whole units, truncated: a raw value of 30000 gives 3.
qint64 CashCount(VRStore& s, int reg) {
    return Cash(s, reg).raw / kRawPerUnit;
}

std::optional<Ware> FindWare(VRStore& s, int code) {
    const auto rows = s.Query("SELECT department, price, name, tax1, tax2, tax3, tax4 "
                              "FROM wares WHERE code = ?1",
                              {code});
    if (rows.empty())
        return std::nullopt;
    const auto& r = rows.front();
    Ware w;
    w.code = code;
    w.department = r[0].toInt();
    w.price = Currency::FromRaw(r[1].toLongLong());
    w.name = r[2].toString();
    // The columns are read by position: tax1..tax4 are indexes 3..6 of the select list.
    for (int i = 0; i < 4; ++i)
        w.tax[i] = r[size_t(3 + i)].toInt();
    return w;
}

// Each check returns before the store is touched, so a rejected entry changes nothing.
int PutWare(VRStore& s, const Ware& w) {
    if (w.code < 1 || w.department < 0 || w.department > kMaxDepartment)
        return int(RC::BadParameters);
    // The register keeps whole kopecks; a fraction of one is refused, not rounded.
    if (w.price.raw < 0 || w.price.raw % kRawPerKopeck != 0 ||
        w.price.raw / kRawPerKopeck > kMaxPriceKopecks)
        return int(RC::BadParameters);
    // The length is counted in QString units, which are UTF-16 code units.
    if (w.name.size() > kMaxWareName)
        return int(RC::BadParameters);
    for (int t : w.tax)
        if (t < 0 || t > kMaxTaxGroup)
            return int(RC::BadParameters);
    // The upsert keeps the code and replaces every other field of an existing ware.
    s.Exec("INSERT INTO wares (code, department, price, name, tax1, tax2, tax3, tax4) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
           "ON CONFLICT(code) DO UPDATE SET department = excluded.department, "
           "price = excluded.price, name = excluded.name, tax1 = excluded.tax1, "
           "tax2 = excluded.tax2, tax3 = excluded.tax3, tax4 = excluded.tax4",
           {w.code, w.department, w.price.raw, w.name, w.tax[0], w.tax[1], w.tax[2], w.tax[3]});
    return 0;
}

bool RemoveWare(VRStore& s, int code) {
    // The ware's money rows go first and the wares delete runs last, so Changes() reports the ware
    // row, not the money rows.
    s.Exec("DELETE FROM ware_totals WHERE code = ?1", {code});
    s.Exec("DELETE FROM wares WHERE code = ?1", {code});
    return s.Changes() > 0;
}

// Reads 0 for a ware or register without a row; it does not check that the ware exists.
Currency WareCash(VRStore& s, int code, WareReg reg) {
    const auto v =
        s.Scalar("SELECT value FROM ware_totals WHERE code = ?1 AND reg = ?2", {code, int(reg)});
    return Currency::FromRaw(v ? v->toLongLong() : 0);
}

bool AddWareCash(VRStore& s, int code, WareReg reg, Currency amount) {
    if (!FindWare(s, code))
        return false;
    qint64 sum = 0;
    if (__builtin_add_overflow(WareCash(s, code, reg).raw, amount.raw, &sum))
        throw std::overflow_error("ware register overflow");
    // A zero sum deletes the row, keeping ware_totals as sparse as totals.
    if (sum == 0)
        s.Exec("DELETE FROM ware_totals WHERE code = ?1 AND reg = ?2", {code, int(reg)});
    else
        s.Exec("INSERT INTO ware_totals (code, reg, value) VALUES (?1, ?2, ?3) "
               "ON CONFLICT(code, reg) DO UPDATE SET value = excluded.value",
               {code, int(reg), sum});
    return true;
}

// Registers the seven register and ware-base methods in the handler table; each handler returns 0
// or a result code.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::GetCashReg] = GetCashReg;
    t[MethodId::GetCashRegEx] = GetCashRegEx;
    t[MethodId::GetOperationReg] = GetOperationReg;
    t[MethodId::ReadWare] = ReadWare;
    t[MethodId::UpdateWare] = UpdateWare;
    t[MethodId::RemoveWare] = RemoveWareCmd;
    t[MethodId::GetWareBaseCashRegs] = GetWareBaseCashRegs;
}

} // namespace VRTotals
