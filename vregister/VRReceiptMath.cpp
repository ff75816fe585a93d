// The receipt of the virtual register: its entries and tags as kept in the
// register's state, and the arithmetic of its close.

#include "vregister/VRReceipt.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRState.h"
#include "vregister/VRStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cmath>

namespace VRReceipt {
namespace {

constexpr Rate kRates[kRateCount] = {
    {"НДС 20%", 20, 120},    {"НДС 10%", 10, 110},    {"НДС 0%", 0, 1},   {"БЕЗ НДС", 0, 0},
    {"НДС 20/120", 20, 120}, {"НДС 10/110", 10, 110}, {"НДС 5%", 5, 105}, {"НДС 7%", 7, 107},
    {"НДС 5/105", 5, 105},   {"НДС 7/107", 7, 107},
};

// Settlement signs by kind: sale 1, buy 3, return of a sale 2, of a buy 4.
constexpr int kSigns[KindCount] = {1, 3, 2, 4};

qint64 RoundDiv(long double value) {
    return qint64(value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L));
}

bool TooLarge(Currency c) {
    return c.raw < 0 || c.raw / kRawPerKopeck > kMaxKopecks;
}

// --- the state as JSON -------------------------------------------------------

QVariantMap TagToMap(const Tag& t) {
    QVariantMap m{{"n", t.number}, {"t", t.type}, {"v", t.value}};
    if (!t.members.empty()) {
        QVariantList list;
        for (const Tag& x : t.members)
            list << TagToMap(x);
        m["m"] = list;
    }
    return m;
}

Tag TagFromMap(const QVariantMap& m) {
    Tag t;
    t.number = m.value("n").toInt();
    t.type = m.value("t").toInt();
    t.value = m.value("v");
    for (const QVariant& x : m.value("m").toList())
        t.members.push_back(TagFromMap(x.toMap()));
    return t;
}

QVariantList TagsToList(const std::vector<Tag>& tags) {
    QVariantList list;
    for (const Tag& t : tags)
        list << TagToMap(t);
    return list;
}

std::vector<Tag> TagsFromList(const QVariantList& list) {
    std::vector<Tag> out;
    for (const QVariant& x : list)
        out.push_back(TagFromMap(x.toMap()));
    return out;
}

QVariantMap EntryToMap(const Entry& e) {
    QVariantMap m{{"k", int(e.kind)},         {"name", e.name},
                  {"price", e.price.raw},     {"qty", e.quantity},
                  {"sum", e.sum.raw},         {"rate", e.rate},
                  {"dept", e.department},     {"pts", e.paymentTypeSign},
                  {"pis", e.paymentItemSign}, {"unit", e.measureUnit},
                  {"status", e.itemStatus},   {"num", e.numerator},
                  {"den", e.denominator},     {"tags", TagsToList(e.tags)}};
    if (e.tax)
        m["tax"] = e.tax->raw;
    return m;
}

Entry EntryFromMap(const QVariantMap& m) {
    Entry e;
    e.kind = EntryKind(m.value("k").toInt());
    e.name = m.value("name").toString();
    e.price = Currency::FromRaw(m.value("price").toLongLong());
    e.quantity = m.value("qty").toDouble();
    e.sum = Currency::FromRaw(m.value("sum").toLongLong());
    e.rate = m.value("rate").toInt();
    if (m.contains("tax"))
        e.tax = Currency::FromRaw(m.value("tax").toLongLong());
    e.department = m.value("dept").toInt();
    e.paymentTypeSign = m.value("pts").toInt();
    e.paymentItemSign = m.value("pis").toInt();
    e.measureUnit = m.value("unit").toInt();
    e.itemStatus = m.value("status").toInt();
    e.numerator = m.value("num").toString();
    e.denominator = m.value("den").toString();
    e.tags = TagsFromList(m.value("tags").toList());
    return e;
}

QVariant FromJson(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).toVariant();
}

QString ToJson(const QVariant& v) {
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

} // namespace

int SettlementSign(int kind) {
    return kind >= 0 && kind < KindCount ? kSigns[kind] : -1;
}

int KindOfSettlementSign(int sign) {
    for (int k = 0; k < KindCount; ++k)
        if (kSigns[k] == sign)
            return k;
    return -1;
}

QString KindText(int kind) {
    static const char* const texts[KindCount] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА",
                                                 "ВОЗВРАТ РАСХОДА"};
    return kind >= 0 && kind < KindCount ? QString::fromUtf8(texts[kind]) : QString();
}

Currency RoundKopecks(Currency c) {
    return Currency::FromRaw(RoundDiv((long double)c.raw / kRawPerKopeck) * kRawPerKopeck);
}

std::optional<Currency> ItemSum(Currency price, double quantity) {
    const long double kopecks = (long double)price.raw / kRawPerKopeck * quantity;
    if (!std::isfinite(double(kopecks)) || kopecks < 0 || kopecks > (long double)kMaxKopecks)
        return std::nullopt;
    return Currency::FromRaw(RoundDiv(kopecks) * kRawPerKopeck);
}

bool ValidRate(int rate) {
    return rate >= 1 && rate <= kRateCount;
}

const Rate& RateOf(int rate) {
    static constexpr Rate none{"", 0, 0};
    return ValidRate(rate) ? kRates[rate - 1] : none;
}

Currency TaxOf(int rate, Currency sum) {
    const Rate& r = RateOf(rate);
    if (r.den == 0 || r.num == 0)
        return {};
    const long double kopecks = (long double)sum.raw / kRawPerKopeck * r.num / r.den;
    return Currency::FromRaw(RoundDiv(kopecks) * kRawPerKopeck);
}

QString Tag::Text() const {
    if (type == Ledgra::TagType::UnixTime)
        return QDateTime::fromSecsSinceEpoch(value.toLongLong())
            .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    return value.toString();
}

int Entry::Sign() const {
    switch (kind) {
    case EntryKind::Item:
    case EntryKind::Charge:
    case EntryKind::StornoDiscount:
        return 1;
    default:
        return -1;
    }
}

Currency Entry::TaxSum() const {
    const Currency t = tax ? *tax : TaxOf(rate, sum);
    return Currency::FromRaw(Sign() * t.raw);
}

Currency Receipt::Total() const {
    Currency t;
    for (const Entry& e : entries)
        t = t + e.Signed();
    return t;
}

int Receipt::ItemCount() const {
    int n = 0;
    for (const Entry& e : entries)
        n += e.kind == EntryKind::Item ? 1 : 0;
    return n;
}

QVariantMap Receipt::ToMap() const {
    QVariantList list;
    for (const Entry& e : entries)
        list << EntryToMap(e);
    return {{"open", open},
            {"correction", correction},
            {"kind", kind},
            {"entries", list},
            {"tags", TagsToList(tags)}};
}

Receipt Receipt::FromMap(const QVariantMap& m) {
    Receipt r;
    r.open = m.value("open").toBool();
    r.correction = m.value("correction").toBool();
    r.kind = m.value("kind").toInt();
    for (const QVariant& x : m.value("entries").toList())
        r.entries.push_back(EntryFromMap(x.toMap()));
    r.tags = TagsFromList(m.value("tags").toList());
    return r;
}

Receipt Load(VRStore& s) {
    const QString text = s.GetStr(VRState::Key::kReceipt);
    return text.isEmpty() ? Receipt{} : Receipt::FromMap(FromJson(text).toMap());
}

void Save(VRStore& s, const Receipt& r) {
    s.Set(VRState::Key::kReceipt, r.open ? ToJson(r.ToMap()) : QString());
    // The status requests read the open document from these.
    s.Set(VRState::Key::kDocumentOpen, r.open ? 1 : 0);
    s.Set(VRState::Key::kDocumentType, r.open ? r.kind : 0);
    s.Set(VRState::Key::kDocumentOperations, r.open ? int(r.entries.size()) : 0);
    // The fiscal storage has the receipt begun while it is open.
    namespace Doc = Ledgra::FNOpenDocument;
    if (r.open)
        s.Set(VRState::Key::kFnPending, r.correction ? Doc::CorrectionReceipt : Doc::Receipt);
}

std::optional<Tag> LoadStructure(VRStore& s) {
    const QString text = s.GetStr(VRState::Key::kStructure);
    if (text.isEmpty())
        return std::nullopt;
    return TagFromMap(FromJson(text).toMap());
}

void SaveStructure(VRStore& s, const std::optional<Tag>& t) {
    s.Set(VRState::Key::kStructure, t ? ToJson(TagToMap(*t)) : QString());
}

int FormOfPayment(int index) {
    if (index == 0)
        return FormCash;
    if (index == 13)
        return FormPrepayment;
    if (index == 14)
        return FormCredit;
    if (index == 15)
        return FormCounter;
    return FormElectronic;
}

CloseResult Close(const Receipt& r, const CloseInput& in) {
    CloseResult out;
    auto refuse = [&](RC code) {
        out.code = int(code);
        return out;
    };
    if (r.ItemCount() == 0)
        return refuse(RC::ZeroTotal);
    const Currency total = r.Total();
    if (total.raw < 0)
        return refuse(RC::NegativeTotal);
    if (TooLarge(total))
        return refuse(RC::ReceiptTotalRange);

    // Adjustments of the whole receipt (the legacy closes).
    if (!(in.discountPercent >= 0 && in.discountPercent < 100))
        return refuse(RC::DiscountRange);
    if (in.discount.raw < 0 || in.charge.raw < 0)
        return refuse(RC::BadParameters);
    out.receiptDiscount =
        RoundKopecks(Currency::FromRaw(qint64(total.raw * in.discountPercent / 100))) +
        RoundKopecks(in.discount);
    out.receiptCharge = RoundKopecks(in.charge);
    if (out.receiptDiscount > total)
        return refuse(RC::DiscountAboveReceipt);
    out.total = total - out.receiptDiscount + out.receiptCharge;
    if (TooLarge(out.total))
        return refuse(RC::ReceiptTotalRange);

    // Turnover and tax by rate (index 0: entries without a rate); the
    // adjustments are shared out by turnover, the last bucket taking the rest.
    std::array<Currency, kRateCount + 1> bucket{};
    std::array<Currency, kRateCount + 1> tax{};
    for (const Entry& e : r.entries) {
        const int b = ValidRate(e.rate) ? e.rate : 0;
        bucket[size_t(b)] = bucket[size_t(b)] + e.Signed();
        tax[size_t(b)] = tax[size_t(b)] + e.TaxSum();
    }
    const Currency adjust = out.receiptCharge - out.receiptDiscount;
    if (adjust.raw != 0 && total.raw > 0) {
        int last = 0;
        for (int b = 0; b <= kRateCount; ++b)
            if (bucket[size_t(b)].raw != 0)
                last = b;
        Currency given;
        for (int b = 0; b <= kRateCount; ++b) {
            if (bucket[size_t(b)].raw == 0)
                continue;
            const Currency share =
                b == last ? adjust - given
                          : RoundKopecks(Currency::FromRaw(qint64(
                                (long double)adjust.raw * bucket[size_t(b)].raw / total.raw)));
            given = given + share;
            bucket[size_t(b)] = bucket[size_t(b)] + share;
            tax[size_t(b)] = tax[size_t(b)] + TaxOf(b, share);
        }
    }
    for (int rate = 1; rate <= kRateCount; ++rate) {
        out.turnover[size_t(rate - 1)] = bucket[size_t(rate)];
        const Currency given = in.taxValues[size_t(rate - 1)];
        if (given.raw < 0)
            return refuse(RC::BadParameters);
        out.taxes[size_t(rate - 1)] = given.raw != 0 ? RoundKopecks(given) : tax[size_t(rate)];
    }

    // Rounding to the rouble: whole kopecks, less than one rouble.
    if (in.roundingKopecks < 0 || in.roundingKopecks > 99 ||
        in.roundingKopecks * kRawPerKopeck > out.total.raw)
        return refuse(RC::BadParameters);
    out.rounding = Currency::FromRaw(in.roundingKopecks * kRawPerKopeck);
    out.sum = out.total - out.rounding;

    // Payments: each within the money type, the non-cash ones no more than
    // the sum, all of them no less; the change is given from the cash.
    static constexpr RC kRange[4] = {RC::CashRange, RC::Payment2Range, RC::Payment3Range,
                                     RC::Payment4Range};
    Currency paid, nonCash;
    for (int i = 0; i < kPaymentCount; ++i) {
        const Currency p = RoundKopecks(in.payments[size_t(i)]);
        if (p.raw < 0)
            return refuse(RC::BadParameters);
        if (TooLarge(p))
            return refuse(kRange[qMin(i, 3)]);
        out.payments[size_t(i)] = p;
        paid = paid + p;
        if (i > 0)
            nonCash = nonCash + p;
    }
    if (TooLarge(paid))
        return refuse(RC::ReceiptTotalRange);
    if (nonCash > out.sum)
        return refuse(RC::CashlessAboveTotal);
    if (paid < out.sum)
        return refuse(RC::PaymentBelowTotal);
    out.change = paid - out.sum;
    for (int i = 0; i < kPaymentCount; ++i)
        out.forms[size_t(FormOfPayment(i))] =
            out.forms[size_t(FormOfPayment(i))] + out.payments[size_t(i)];
    out.forms[FormCash] = out.forms[FormCash] - out.change;
    return out;
}

} // namespace VRReceipt
