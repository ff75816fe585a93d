#pragma once
// The register's totals: cash registers (money), operation registers
// (counts) and the ware base. Receipts, shifts and the fiscal storage add to
// them through these functions, inside the method's transaction. Values are
// kept sparsely: a register has a row once it is not zero.

#include "driver/Currency.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class VRStore;

namespace VRTotals {

// Cash registers 0..255 and the extended ones 4096..4490.
constexpr int kCashRegs = 256;
constexpr int kFirstCashRegEx = 4096;
constexpr int kLastCashRegEx = 4490;
// Operation registers 0..255: 16-bit counters.
constexpr int kOperationRegs = 256;

bool IsCashReg(int reg);
bool IsCashRegEx(int reg);
bool IsOperationReg(int reg);

// Names as the register answers them; empty for a number out of range.
// The operation registers' names depend on whether the register has a fiscal
// storage: the 32-bit pairs sit at other numbers without one.
// `tr`, when given, translates each part of a name (its pattern and the
// words put in): the component shows the names in the program's language.
using NamePart = QString (*)(const char*);
QString CashRegName(int reg, NamePart tr = nullptr);
QString CashRegExName(int reg, NamePart tr = nullptr);
QString OperationRegName(int reg, bool capFN, NamePart tr = nullptr);
// The extended registers that hold a count, not a sum.
bool IsCountRegEx(int reg);

// The pairs of operation registers (low half, high half) that hold one
// 32-bit counter.
std::vector<std::pair<int, int>> Pairs(bool capFN);

// Reading a register out of range gives zero; adding to one throws
// std::out_of_range (a programming fault of the caller).
Currency Cash(VRStore& s, int reg);
void AddCash(VRStore& s, int reg, Currency amount);
// A 16-bit register: adding wraps at 65536. Adding to either half of a pair
// adds to the pair's 32-bit counter (the low half carries into the high one).
int Operation(VRStore& s, int reg);
void AddOperation(VRStore& s, int reg, qint64 count);
// The 32-bit counter of the pair whose low half is `lowReg`.
quint32 Counter32(VRStore& s, int lowReg);

// Many additions at once, as AddCash and AddOperation make them one by one
// and in the same order, with the same checks: a register out of range
// throws std::out_of_range when added, an overflow throws in Apply before
// anything is written. Apply reads each register once and writes those that
// changed: a receipt's close adds to some fifty, several of them twice.
class Batch {
public:
    void AddCash(int reg, Currency amount);
    void AddOperation(int reg, qint64 count);
    void Apply(VRStore& s);

private:
    struct Op {
        bool cash;
        int reg;
        qint64 amount;
    };
    std::vector<Op> FOps;
};

// Every cash and operation register back to zero (a technological reset).
void Clear(VRStore& s);
// The registers of the shift (named "в смене" / "за смену") back to zero: the
// shift-closing report does this; the receipt's, the lifetime and the FN
// registers keep their values.
void ClearShift(VRStore& s);
// The registers of the receipt being built ("в чеке") back to zero: a
// receipt's close or cancel does this.
void ClearReceipt(VRStore& s);
// Sets a register to a value; throws std::out_of_range as AddCash does.
void SetCash(VRStore& s, int reg, Currency amount);
// A count kept in a money register (4228..4361: whole units of Currency).
qint64 CashCount(VRStore& s, int reg);

// The ware base.
struct Ware {
    int code = 0;
    int department = 0;
    Currency price;
    QString name;
    int tax[4] = {0, 0, 0, 0};
};
// The money registers of a ware, in the order GetWareBaseCashRegs answers them.
enum WareReg {
    SaleRec,
    BuyRec,
    SaleReturnRec,
    BuyReturnRec,
    SaleSession,
    BuySession,
    SaleReturnSession,
    BuyReturnSession,
    WareRegCount
};
std::optional<Ware> FindWare(VRStore& s, int code);
// Checks the entry as UpdateWare does; gives 0 or BadParameters.
int PutWare(VRStore& s, const Ware& w);
// False when there was no such ware. Its money registers go with it.
bool RemoveWare(VRStore& s, int code);
Currency WareCash(VRStore& s, int code, WareReg reg);
// False when there is no such ware.
bool AddWareCash(VRStore& s, int code, WareReg reg, Currency amount);

} // namespace VRTotals
