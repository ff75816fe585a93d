// The receipt of the virtual register: its entries and tags as kept in the
// register's state, and the arithmetic of its close.

#include "vregister/VRReceipt.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRJson.h"
#include "vregister/VRState.h"
#include "vregister/VRStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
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

// --- the state as JSON -------------------------------------------------------
// Written by hand (VRJson.h), keys in the order a QJsonObject keeps them, and
// read as a JSON object.

using VRJson::JsonWriter;

void WriteTag(JsonWriter& w, const Tag& t);

void WriteTags(JsonWriter& w, const std::vector<Tag>& tags) {
    w.Begin('[');
    for (const Tag& t : tags)
        WriteTag(w, t);
    w.End(']');
}

void WriteTag(JsonWriter& w, const Tag& t) {
    w.Begin('{');
    if (!t.members.empty()) {
        w.Key("m");
        WriteTags(w, t.members);
    }
    w.Key("n");
    w.Int(t.number);
    w.Key("t");
    w.Int(t.type);
    w.Key("v");
    w.Variant(t.value);
    w.End('}');
}

void WriteEntry(JsonWriter& w, const Entry& e) {
    w.Begin('{');
    w.Key("den");
    w.String(e.denominator);
    w.Key("dept");
    w.Int(e.department);
    w.Key("k");
    w.Int(int(e.kind));
    w.Key("name");
    w.String(e.name);
    w.Key("num");
    w.String(e.numerator);
    w.Key("pis");
    w.Int(e.paymentItemSign);
    w.Key("price");
    w.Int(e.price.raw);
    w.Key("pts");
    w.Int(e.paymentTypeSign);
    w.Key("qty");
    w.Double(e.quantity);
    w.Key("rate");
    w.Int(e.rate);
    w.Key("status");
    w.Int(e.itemStatus);
    w.Key("sum");
    w.Int(e.sum.raw);
    w.Key("tags");
    WriteTags(w, e.tags);
    if (e.tax) {
        w.Key("tax");
        w.Int(e.tax->raw);
    }
    w.Key("unit");
    w.Int(e.measureUnit);
    w.End('}');
}

Tag TagFromJson(const QJsonObject& o) {
    Tag t;
    t.number = o.value(QLatin1String("n")).toInt();
    t.type = o.value(QLatin1String("t")).toInt();
    t.value = o.value(QLatin1String("v")).toVariant();
    for (const QJsonValue& x : o.value(QLatin1String("m")).toArray())
        t.members.push_back(TagFromJson(x.toObject()));
    return t;
}

std::vector<Tag> TagsFromJson(const QJsonArray& list) {
    std::vector<Tag> out;
    out.reserve(size_t(list.size()));
    for (const QJsonValue& x : list)
        out.push_back(TagFromJson(x.toObject()));
    return out;
}

// A number of the state, read as a QVariant reads it.
qint64 Integer(const QJsonValue& v) {
    return v.toVariant().toLongLong();
}

// An amount of a stored entry; one no receipt of the register can hold (a
// damaged state) reads as zero, so the receipt's sums stay in range.
Currency StoredAmount(const QJsonValue& v) {
    const Currency c = Currency::FromRaw(Integer(v));
    return TooLarge(c) ? Currency() : c;
}

QString TagText(const Tag& t) {
    JsonWriter w;
    WriteTag(w, t);
    return w.Text();
}

QJsonObject ParseObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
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

namespace {

// The receipt last read or written and its header: each item reads what the
// one before it wrote, and writes only what differs from it.
struct KnownReceipt {
    QString header;
    Receipt receipt;
};
thread_local KnownReceipt tKnown;

// Whether the receipt reads back from its text exactly as it is, once the
// tags' whole numbers are made the type that reading gives them: texts that
// are valid UTF-16, tag values that are texts, whole numbers or flags.
bool ReadsBackAsIs(std::vector<Tag>& tags) {
    for (Tag& t : tags) {
        switch (t.value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
            t.value = t.value.toLongLong();
            break;
        case QMetaType::LongLong:
        case QMetaType::Bool:
            break;
        case QMetaType::QString:
            if (!t.value.toString().isValidUtf16())
                return false;
            break;
        default:
            return false;
        }
        if (!ReadsBackAsIs(t.members))
            return false;
    }
    return true;
}

bool ReadsBackAsIs(Entry& e) {
    return e.name.isValidUtf16() && e.numerator.isValidUtf16() && e.denominator.isValidUtf16() &&
           ReadsBackAsIs(e.tags);
}

// Writes the rows of the entries that differ from the receipt stored (all of
// them when that is not the one known) and makes the receipt the one known:
// an item compares the entries before it, and writes and copies only itself.
void WriteEntries(VRStore& s, const Receipt& r, const QString& header) {
    const bool known =
        !tKnown.header.isEmpty() && s.GetStr(VRState::Key::kReceipt) == tKnown.header;
    if (!known) {
        s.Exec("DELETE FROM receipt_entries");
        tKnown = {};
    }
    std::vector<Entry>& was = tKnown.receipt.entries;
    const std::vector<Entry>& now = r.entries;
    bool exact = true;
    for (size_t i = 0; i < now.size(); ++i) {
        if (i < was.size() && now[i] == was[i])
            continue;
        s.Exec("INSERT OR REPLACE INTO receipt_entries (seq, entry) VALUES (?1, ?2)",
               {qint64(i), EntryText(now[i])});
        Entry e = now[i];
        exact = ReadsBackAsIs(e) && exact;
        if (i < was.size())
            was[i] = std::move(e);
        else
            was.push_back(std::move(e));
    }
    if (was.size() > now.size()) {
        s.Exec("DELETE FROM receipt_entries WHERE seq >= ?1", {qint64(now.size())});
        was.resize(now.size());
    }
    Receipt& k = tKnown.receipt;
    k.open = r.open;
    k.correction = r.correction;
    k.begun = r.begun;
    k.kind = r.kind;
    k.tags = r.tags;
    exact = ReadsBackAsIs(k.tags) && exact;
    tKnown.header = exact ? header : QString();
}

} // namespace

QString HeaderText(const Receipt& r, const QString& rev) {
    JsonWriter w;
    w.Begin('{');
    if (r.begun) {
        w.Key("begun");
        w.Bool(r.begun);
    }
    w.Key("correction");
    w.Bool(r.correction);
    w.Key("kind");
    w.Int(r.kind);
    w.Key("open");
    w.Bool(r.open);
    w.Key("rev");
    w.String(rev);
    w.Key("tags");
    WriteTags(w, r.tags);
    w.End('}');
    return w.Text();
}

Receipt HeaderFromJson(const QJsonObject& o) {
    Receipt r;
    r.open = o.value(QLatin1String("open")).toVariant().toBool();
    r.correction = o.value(QLatin1String("correction")).toVariant().toBool();
    r.begun = o.value(QLatin1String("begun")).toVariant().toBool();
    r.kind = int(Integer(o.value(QLatin1String("kind"))));
    r.tags = TagsFromJson(o.value(QLatin1String("tags")).toArray());
    return r;
}

QString EntryText(const Entry& e) {
    JsonWriter w;
    WriteEntry(w, e);
    return w.Text();
}

Entry EntryFromJson(const QJsonObject& o) {
    auto v = [&o](const char* key) { return o.value(QLatin1String(key)); };
    Entry e;
    e.kind = EntryKind(Integer(v("k")));
    e.name = v("name").toString();
    e.price = StoredAmount(v("price"));
    e.quantity = v("qty").toVariant().toDouble();
    e.sum = StoredAmount(v("sum"));
    e.rate = int(Integer(v("rate")));
    if (o.contains(QLatin1String("tax")))
        e.tax = StoredAmount(v("tax"));
    e.department = int(Integer(v("dept")));
    e.paymentTypeSign = int(Integer(v("pts")));
    e.paymentItemSign = int(Integer(v("pis")));
    e.measureUnit = int(Integer(v("unit")));
    e.itemStatus = int(Integer(v("status")));
    e.numerator = v("num").toString();
    e.denominator = v("den").toString();
    e.tags = TagsFromJson(v("tags").toArray());
    return e;
}

Receipt Load(VRStore& s) {
    const QString header = s.GetStr(VRState::Key::kReceipt);
    if (header.isEmpty())
        return Receipt{};
    if (header != tKnown.header) {
        Receipt r = HeaderFromJson(ParseObject(header));
        for (const auto& row : s.Query("SELECT entry FROM receipt_entries ORDER BY seq"))
            r.entries.push_back(EntryFromJson(ParseObject(row[0].toString())));
        tKnown = {header, std::move(r)};
    }
    return tKnown.receipt;
}

void Save(VRStore& s, const Receipt& r) {
    QString header;
    if (r.open) {
        // A mark of this writing: a reader knows from the text alone whether
        // what it read before is still what is stored.
        header = HeaderText(r, QString::number(QRandomGenerator::global()->generate64(), 16));
        WriteEntries(s, r, header);
    } else {
        s.Exec("DELETE FROM receipt_entries");
        tKnown = {};
    }
    // The status requests read the open document from the keys after the
    // receipt; the fiscal storage has the receipt begun while it is open.
    namespace Doc = Ledgra::FNOpenDocument;
    std::vector<std::pair<QString, QVariant>> values{
        {VRState::Key::kReceipt, header},
        {VRState::Key::kDocumentOpen, r.open ? 1 : 0},
        {VRState::Key::kDocumentType, r.open ? r.kind : 0},
        {VRState::Key::kDocumentOperations, r.open ? int(r.entries.size()) : 0}};
    if (r.open)
        values.emplace_back(VRState::Key::kFnPending,
                            r.correction ? Doc::CorrectionReceipt : Doc::Receipt);
    s.Set(values);
}

std::optional<Tag> LoadStructure(VRStore& s) {
    const QString text = s.GetStr(VRState::Key::kStructure);
    if (text.isEmpty())
        return std::nullopt;
    return TagFromJson(ParseObject(text));
}

void SaveStructure(VRStore& s, const std::optional<Tag>& t) {
    s.Set(VRState::Key::kStructure, t ? TagText(*t) : QString());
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
