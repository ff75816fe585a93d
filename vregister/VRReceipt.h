#pragma once
// The receipt being built in the virtual register: its entries, the tags
// sent for it, and the arithmetic of its close (sums, taxes, rounding,
// payments, change). The receipt lives in the register's state, read and
// written inside each method's transaction, so a process killed between two
// methods leaves it as the last answered method left it.

#include "driver/Currency.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <optional>
#include <vector>

class VRStore;
class VRContext;

namespace VRReceipt {

// The kinds of receipt as OpenCheck's CheckType and the registers count them:
// sale (приход), buy (расход), return of a sale, return of a buy.
enum Kind { Sale = 0, Buy = 1, ReturnSale = 2, ReturnBuy = 3, KindCount = 4 };
// The settlement sign (tag 1054: 1 приход, 2 возврат прихода, 3 расход,
// 4 возврат расхода) of a kind and back; -1 for a sign out of range.
int SettlementSign(int kind);
int KindOfSettlementSign(int sign);
// "ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА".
QString KindText(int kind);

// Money limits: amounts are whole kopecks in five bytes.
inline constexpr qint64 kRawPerKopeck = 100;
inline constexpr qint64 kMaxKopecks = 0xFFFFFFFFFFLL;
// Quantities are kept to thousandths in five bytes.
inline constexpr qint64 kMaxQuantityThousandths = 0xFFFFFFFFFFLL;

// Rounds a Currency to whole kopecks, halves away from zero.
Currency RoundKopecks(Currency c);
// Negative, or past the money type of the register.
inline bool TooLarge(Currency c) {
    return c.raw < 0 || c.raw / kRawPerKopeck > kMaxKopecks;
}
// The sum of price x quantity, rounded to kopecks; nullopt past the limit.
std::optional<Currency> ItemSum(Currency price, double quantity);

// The tax rates of the fiscal storage (Tax1 of an item, 1..10) and the
// legacy tax groups 1..6, which are the first six rates.
inline constexpr int kRateCount = 10;
// The rates that have registers of their own (the first six).
inline constexpr int kRegisterRates = 6;
struct Rate {
    const char* name; // "НДС 20%"
    int num, den;     // tax = sum * num / den; den 0: no tax
};
const Rate& RateOf(int rate); // 1..kRateCount
bool ValidRate(int rate);
// The tax in a sum (prices include the tax), rounded to kopecks.
Currency TaxOf(int rate, Currency sum);

// The type a structure (STLV) carries in the receipt: no TagType of the
// driver, which sends a structure by its own methods.
inline constexpr int kStructureType = -1;

// A fiscal tag as sent: number, TagType and value; a structure (STLV) holds
// its members.
struct Tag {
    int number = 0;
    int type = 0;
    QVariant value; // int, text (strings, VLN, bytes as hex) or seconds
    std::vector<Tag> members;
    QString Text() const; // the value as the document text shows it
    bool operator==(const Tag&) const = default;
};

// A tag as its document carries it: number and length (two bytes each, least
// significant first) and the value (strings in code page 866).
QByteArray TagTlv(const Tag& t);

// One entry of the receipt.
enum class EntryKind { Item, Storno, Discount, Charge, StornoDiscount, StornoCharge };
struct Entry {
    EntryKind kind = EntryKind::Item;
    QString name;
    Currency price;
    double quantity = 1;
    Currency sum;                // positive; the kind gives its sign
    int rate = 0;                // 0: no tax
    std::optional<Currency> tax; // the tax the caller computed, else the rate's
    int department = 1;
    int paymentTypeSign = 0, paymentItemSign = 0, measureUnit = 0, itemStatus = 0;
    QString numerator, denominator; // a fractional quantity (empty: none)
    std::vector<Tag> tags;
    // + for items, charges and cancelled discounts; - for the others.
    int Sign() const;
    Currency Signed() const { return Currency::FromRaw(Sign() * sum.raw); }
    Currency TaxSum() const; // signed
    bool operator==(const Entry&) const = default;
};

struct Receipt {
    bool open = false;
    bool correction = false;
    // A correction receipt begun by FNBeginCorrectionReceipt: it takes tags
    // only, and is built whole by one of the correction builds.
    bool begun = false;
    int kind = Sale;
    std::vector<Entry> entries;
    std::vector<Tag> tags; // tags of the whole document, in order

    Currency Total() const; // signed sum of the entries
    int ItemCount() const;  // entries that are items (not storno nor adjustments)
};

// The parts of a receipt as the register's state keeps them: its own fields
// and tags (with rev, the mark of one writing), and each entry. What is
// written reads back the same; what is read is any object, its amounts kept
// within the money type.
QString HeaderText(const Receipt& r, const QString& rev);
Receipt HeaderFromJson(const QJsonObject& o); // without entries
QString EntryText(const Entry& e);
Entry EntryFromJson(const QJsonObject& o);

// The receipt kept in the register's state; a register without one has an
// empty, closed receipt. Its entries are kept one a row: an item writes its
// own, not the receipt again, so a receipt of many items costs no more an
// item than a short one.
Receipt Load(VRStore& s);
void Save(VRStore& s, const Receipt& r);
// Cancels the receipt open in the register, as its cancel command does (the
// slip, the totals of cancelled receipts); 0 when none is open.
int CancelOpen(VRContext& c);
// The structure (STLV) being built by FNBeginSTLVTag / FNAddTag, if any.
std::optional<Tag> LoadStructure(VRStore& s);
void SaveStructure(VRStore& s, const std::optional<Tag>& t);

// Payments of a close: Summ1..Summ16 (index 0 cash, 1 electronic, 2..12
// further electronic types, 13 prepayment, 14 credit, 15 counter-provision).
inline constexpr int kPaymentCount = 16;
using Payments = std::array<Currency, kPaymentCount>;
// The forms of payment of the fiscal data: cash, electronic, prepayment,
// credit (postpayment), counter-provision.
enum Form { FormCash, FormElectronic, FormPrepayment, FormCredit, FormCounter, FormCount };
int FormOfPayment(int index);

// What the close computes. Amounts are kopeck-exact.
struct CloseInput {
    Payments payments{};
    // Tax sums the caller gives (TaxValue1..10): a non-zero one replaces the
    // register's sum of that rate.
    std::array<Currency, kRateCount> taxValues{};
    qint64 roundingKopecks = 0;
    double discountPercent = 0; // of the receipt total (legacy closes)
    Currency discount, charge;  // absolute, on the receipt total (legacy closes)
};
struct CloseResult {
    int code = 0;      // 0 or the refusal's result code
    Currency total;    // the receipt's sum after adjustments, before rounding
    Currency rounding; // taken off the total
    Currency sum;      // what is paid: total - rounding
    Currency change;
    Payments payments{};
    std::array<Currency, FormCount> forms{};
    std::array<Currency, kRateCount> turnover{}; // by rate, after adjustments
    std::array<Currency, kRateCount> taxes{};
    Currency receiptDiscount, receiptCharge;
};
CloseResult Close(const Receipt& r, const CloseInput& in);

} // namespace VRReceipt
