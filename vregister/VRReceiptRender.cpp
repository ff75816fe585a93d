// Receipts and reports of the virtual register on its paper tape, and a
// receipt of the archive as the document's text.

#include "vregister/VRReceiptPrivate.h"

#include "driver/FiscalTags.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFiscalPrivate.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRTotals.h"

namespace VRReceipt {
namespace {

using P = PropertyId;
namespace Key = VRState::Key;

// Font number used both to look up the tape's width and to print every slip, report and document
// in this unit.
constexpr int kReceiptFont = 1;
// Characters per line used when the printer reports no metrics for the receipt font, or reports
// zero characters per line.
constexpr int kFallbackWidth = 32;

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Formats through a double with exactly two decimals, so a sum of twelve and a half prints as
// "12.50".
QString Amount(Currency c) {
    return QString::number(c.ToDouble(), 'f', 2);
}

// Every line layout here depends on this width, so the receipt, report and shift-totals lines all
// wrap at the same column.
int Width(VRStore& s) {
    const auto m = VRPrinter::Metrics(s, kReceiptFont);
    return m && m->CharsPerLine() > 0 ? m->CharsPerLine() : kFallbackWidth;
}

// A name on the left and "=amount" on the right edge of the line; when both
// do not fit, the amount goes on a line of its own.
QStringList Row(int width, const QString& left, const QString& right) {
    // The +1 keeps at least one space between name and amount. With width 32, "ИТОГ" (4) and
    // "=100.00" (7) need 12, so they share one line padded with 21 spaces. A 30-character name
    // with the same amount needs 38, so the amount moves to its own line, right-justified to 32; a
    // right side longer than the width is not cut.
    if (left.size() + 1 + right.size() <= width)
        return {left + QString(width - left.size() - right.size(), QLatin1Char(' ')) + right};
    return {left, right.rightJustified(width)};
}

// Every amount on the tape carries a leading '=', so the right side is one character longer than
// Amount's text.
QStringList Money(int width, const QString& left, Currency sum) {
    return Row(width, left, QLatin1Char('=') + Amount(sum));
}

// A tag's title on the slip and in the document text: its short name, or
// its number.
QString TagTitle(int number) {
    // Either the lookup or the tag's print name may be absent; both cases fall through to the
    // numbered title.
    const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(number);
    if (info && info->printName)
        return U(info->printName);
    return QStringLiteral("РЕКВИЗИТ %1").arg(number);
}

// One line of the document text: "NAME: value", "NAME (tag): value" when the
// numbers are shown; a tag number 0 is never shown.
QString Line(const QString& indent, const QString& name, int tag, const QString& value,
             bool showTags) {
    // Numbering the head is decided per line, so one document can mix numbered and unnumbered
    // lines. A tag of 0 keeps the bare name.
    const QString head = showTags && tag ? QStringLiteral("%1 (%2)").arg(name).arg(tag) : name;
    // Callers pass a default-constructed (null) value for group headers such as structures, which
    // prints the head alone. An empty but non-null value still prints "NAME: ".
    return value.isNull() ? indent + head : QStringLiteral("%1%2: %3").arg(indent, head, value);
}

// A tag as sent (from the receipt's state or a document's map): a value, or
// a structure whose members follow, indented.
void AddTag(QStringList& out, const QString& indent, const QVariantMap& t, bool showTags) {
    // Reads the same keys TagAsMap writes ("n" number, "t" type, "v" value, "m" members), so the
    // receipt's live tags and the archive's stored tags share one path.
    const int number = t.value(QStringLiteral("n")).toInt();
    const QVariantList members = t.value(QStringLiteral("m")).toList();
    // A structure prints only its title, then recurses into its members, each level indented by
    // two more spaces; its own "v" is never shown.
    if (t.value(QStringLiteral("t")).toInt() == kStructureType) {
        out << Line(indent, TagTitle(number), number, {}, showTags);
        for (const QVariant& m : members)
            AddTag(out, indent + QStringLiteral("  "), m.toMap(), showTags);
        return;
    }
    // The map is turned back into a Tag only so that Tag::Text formats the value by its type;
    // members are not copied, since non-structures do not print them.
    Tag tag;
    tag.number = number;
    tag.type = t.value(QStringLiteral("t")).toInt();
    tag.value = t.value(QStringLiteral("v"));
    out << Line(indent, TagTitle(number), number, tag.Text(), showTags);
}

// Recursive conversion, so nested structures keep their depth when AddTag later walks the "m"
// lists.
QVariantMap TagAsMap(const Tag& t) {
    QVariantList members;
    for (const Tag& m : t.members)
        members << TagAsMap(m);
    return {{QStringLiteral("n"), t.number},
            {QStringLiteral("t"), t.type},
            {QStringLiteral("v"), t.value},
            {QStringLiteral("m"), members}};
}

// A fractional quantity given as numerator and denominator prints as "num/den", and the double is
// then ignored. Otherwise three decimals are used, so 1.5 prints as "1.500".
QString QuantityText(double q, const QString& num, const QString& den) {
    if (!num.isEmpty())
        return num + QLatin1Char('/') + den;
    return QString::number(q, 'f', 3);
}

// Items and any kind not listed get an empty title; ReceiptLines prints items by name instead, and
// DocumentLines prints no title for them.
const char* EntryTitle(EntryKind k) {
    switch (k) {
    case EntryKind::Storno:
        return "СТОРНО";
    case EntryKind::Discount:
        return "СКИДКА";
    case EntryKind::Charge:
        return "НАДБАВКА";
    case EntryKind::StornoDiscount:
        return "СТОРНО СКИДКИ";
    case EntryKind::StornoCharge:
        return "СТОРНО НАДБАВКИ";
    default:
        return "";
    }
}

// The forms of payment as receipts print them and their document tags.
struct FormName {
    const char* name;
    int tag;
};
// Indexed by form number: ReceiptLines, ShiftTotalsLines and DocumentLines all walk it from 0 to
// FormCount, so the order must match the forms' numbering.
constexpr FormName kForms[FormCount] = {{"НАЛИЧНЫМИ", 1031},
                                        {"БЕЗНАЛИЧНЫМИ", 1081},
                                        {"ПРЕДОПЛАТОЙ (АВАНС)", 1215},
                                        {"ПОСТОПЛАТОЙ (КРЕДИТ)", 1216},
                                        {"ВСТРЕЧНЫМ ПРЕДОСТАВЛЕНИЕМ", 1217}};
// The receipt's tax sums by rate and their tags (0: a rate whose tag the
// document text does not number); the rates 0% and without tax show their
// turnover.
constexpr int kTaxTags[kRateCount] = {1102, 1103, 1104, 1105, 1106, 1107, 0, 0, 0, 0};
// Zero-based indexes into the per-rate arrays; RateOf takes one-based numbers, so these are
// RateOf(4) and RateOf(5).
constexpr int kRateZero = 3, kRateNone = 4;

// The amounts of one register block of the four kinds, summed.
Currency SumOfKinds(VRStore& s, int first, int step = 1) {
    // With step 1 this reads KindCount consecutive cash registers. For example, PrintTaxReport's
    // third rate sums registers 4104 onward.
    Currency sum;
    for (int k = 0; k < KindCount; ++k)
        sum = sum + VRTotals::Cash(s, first + k * step);
    return sum;
}

// Reports are refused with ReceiptOpen while a receipt is being built; otherwise the result is 0.
int Refuse(VRContext& c) {
    return Load(c.Store).open ? int(RC::ReceiptOpen) : 0;
}

// A report: its title and lines on the tape, one more in its counter.
int Report(VRContext& c, const QString& title, const QStringList& lines, int counter) {
    // Refusal is checked before anything prints. The counter is bumped only after the slip
    // printed, so a printer failure leaves the operation register unchanged. A counter below 0
    // means the report has none.
    if (const int code = Refuse(c))
        return code;
    if (const int code = PrintSlip(c, title, lines))
        return code;
    if (counter >= 0)
        VRTotals::AddOperation(c.Store, counter, 1);
    return 0;
}

// Operation registers: reports without cleaning, by department, cashier,
// hour and ware.
enum ReportCounter {
    // Values are operation-register numbers that Report increments once per printed report.
    OpXReports = 178,
    OpDepartmentReports = 243,
    OpCashierReports = 244,
    OpHourlyReports = 245,
    OpWareReports = 246
};

// The X report prints the shift totals without closing the shift and counts in register 178.
int PrintReportWithoutCleaning(VRContext& c) {
    return Report(c, QStringLiteral("ОТЧЕТ БЕЗ ГАШЕНИЯ"), ShiftTotalsLines(c.Store), OpXReports);
}

// Both Z-report handlers refuse while a receipt is open. They differ only in the flag passed to
// CloseShift with the same totals lines.
int PrintReportWithCleaning(VRContext& c) {
    if (const int code = Refuse(c))
        return code;
    return VRFiscal::CloseShift(c, ShiftTotalsLines(c.Store), true);
}

int PrintZReportInBuffer(VRContext& c) {
    if (const int code = Refuse(c))
        return code;
    return VRFiscal::CloseShift(c, ShiftTotalsLines(c.Store), false);
}

// An empty buffer answers NoData. The buffer is cleared only after a successful print, so a failed
// print keeps the text for another try.
int PrintZReportFromBuffer(VRContext& c) {
    const QString text = c.Store.GetStr(Key::kZReportBuffer);
    if (text.isEmpty())
        return int(RC::NoData);
    if (const int code =
            VRPrinter::PrintText(c.Store, c.Now(), text, kReceiptFont, VRPrinter::Station{}, true))
        return code;
    c.Store.Set(Key::kZReportBuffer, QString());
    return 0;
}

int PrintDepartmentReport(VRContext& c) {
    // Department d and kind k map to cash register 64 + 4·(d−1) + k; department 3, kind 1 is
    // register 73. Zero sums are left out.
    constexpr int kDeptInShift = 64, kDepartments = 16;
    const int w = Width(c.Store);
    QStringList lines;
    for (int d = 1; d <= kDepartments; ++d)
        for (int k = 0; k < KindCount; ++k) {
            const Currency sum = VRTotals::Cash(c.Store, kDeptInShift + 4 * (d - 1) + k);
            if (sum.raw)
                lines << Money(w, QStringLiteral("ОТДЕЛ %1 %2").arg(d).arg(KindText(k)), sum);
        }
    // A report with nothing to show still prints a line instead of a bare title.
    if (lines.isEmpty())
        lines << QStringLiteral("НЕТ ДАННЫХ");
    return Report(c, QStringLiteral("ОТЧЕТ ПО ОТДЕЛАМ"), lines, OpDepartmentReports);
}

int PrintTaxReport(VRContext& c) {
    // Rate index r sums the kinds from 4096 + 4r for turnover and 4120 + 4r for tax. Index r is
    // printed under RateOf(r+1)'s name, and a rate with both sums zero is skipped.
    constexpr int kTurnover = 4096, kTax = 4120;
    const int w = Width(c.Store);
    QStringList lines;
    for (int rate = 0; rate < kRegisterRates; ++rate) {
        const Currency turnover = SumOfKinds(c.Store, kTurnover + 4 * rate);
        const Currency tax = SumOfKinds(c.Store, kTax + 4 * rate);
        if (!turnover.raw && !tax.raw)
            continue;
        const QString name = U(RateOf(rate + 1).name);
        lines << Money(w, QStringLiteral("ОБОРОТ ") + name, turnover)
              << Money(w, QStringLiteral("СУММА ") + name, tax);
    }
    if (lines.isEmpty())
        lines << QStringLiteral("НЕТ ДАННЫХ");
    return Report(c, QStringLiteral("ОТЧЕТ ПО НАЛОГАМ"), lines, -1);
}

// The register keeps no totals per cashier or hour: the reports give the
// shift's, under the operator who asks and the hours of the shift.
int PrintCashierReport(VRContext& c) {
    // The operator's password from the request is printed as the cashier heading.
    QStringList lines{QStringLiteral("КАССИР %1").arg(c.Req.password)};
    lines << ShiftTotalsLines(c.Store);
    return Report(c, QStringLiteral("ОТЧЕТ ПО КАССИРАМ"), lines, OpCashierReports);
}

int PrintHourlyReport(VRContext& c) {
    QStringList lines;
    // The time range appears only while a shift is open; the opening time is stored as seconds
    // since the epoch.
    if (VRFiscal::ShiftOpen(c.Store))
        lines << QStringLiteral("С %1 ПО %2")
                     .arg(QDateTime::fromSecsSinceEpoch(c.Store.GetInt(Key::kShiftOpened))
                              .toString(QStringLiteral("dd.MM.yy hh:mm")),
                          c.Now().toString(QStringLiteral("dd.MM.yy hh:mm")));
    lines << ShiftTotalsLines(c.Store);
    return Report(c, QStringLiteral("ПОЧАСОВОЙ ОТЧЕТ"), lines, OpHourlyReports);
}

int PrintWareReport(VRContext& c) {
    const int w = Width(c.Store);
    QStringList lines;
    // Every ware in the table gets a line, even with a zero sale, unlike the department report.
    // Lines follow code order.
    for (const auto& row : c.Store.Query("SELECT code, name FROM wares ORDER BY code")) {
        const int code = row[0].toInt();
        const Currency sale = VRTotals::WareCash(c.Store, code, VRTotals::SaleSession);
        lines << Money(w, QStringLiteral("%1 %2").arg(code).arg(row[1].toString()), sale);
    }
    if (lines.isEmpty())
        lines << QStringLiteral("НЕТ ДАННЫХ");
    return Report(c, QStringLiteral("ОТЧЕТ ПО ТОВАРАМ"), lines, OpWareReports);
}

int PrintOperationReg(VRContext& c) {
    // The profile's FN capability chooses which set of register names is printed.
    const bool capFN = VRProfile::Current(c.Store).capFN;
    QStringList lines;
    // Only nonzero operation registers are listed, each as "number name: value".
    for (int reg = 0; reg < VRTotals::kOperationRegs; ++reg)
        if (const int v = VRTotals::Operation(c.Store, reg))
            lines << QStringLiteral("%1 %2: %3")
                         .arg(reg)
                         .arg(VRTotals::OperationRegName(reg, capFN))
                         .arg(v);
    if (lines.isEmpty())
        lines << QStringLiteral("НЕТ ДАННЫХ");
    return Report(c, QStringLiteral("ОПЕРАЦИОННЫЕ РЕГИСТРЫ"), lines, -1);
}

} // namespace

// Bit n of the mask selects names[n]: a mask of 3 prints "ОСН,УСН". Bits above the sixth are
// ignored, and 0 gives an empty string.
QString TaxTypeText(int taxType) {
    static const char* const names[] = {"ОСН", "УСН", "УСН ДОХОД-РАСХОД", "ЕНВД", "ЕСХН", "ПСН"};
    QStringList out;
    for (int bit = 0; bit < int(std::size(names)); ++bit)
        if (taxType & (1 << bit))
            out << U(names[bit]);
    return out.join(QLatin1Char(','));
}

// Both pointers in the slip are dereferenced unchecked, so callers must fill them. Lines go in
// this order: kind, shift and number, entries, receipt discount, charge and rounding, total,
// payments, change, taxes, tax system, receipt tags, then the close's text.
QStringList ReceiptLines(VRStore& s, const Slip& slip) {
    const Receipt& r = *slip.receipt;
    const CloseResult& res = *slip.result;
    const int w = Width(s);
    QStringList out{KindText(r.kind),
                    QStringLiteral("СМЕНА %1  ЧЕК %2").arg(slip.shift).arg(slip.receiptNumber)};
    for (const Entry& e : r.entries) {
        if (e.kind == EntryKind::Item) {
            out << e.name;
            // An item takes two lines: its name, then "  quantity X price" with the item's sum on
            // the right.
            out << Money(
                w,
                QStringLiteral("  %1 X %2")
                    .arg(QuantityText(e.quantity, e.numerator, e.denominator), Amount(e.price)),
                e.sum);
        } else {
            // Discounts, charges and stornos print their signed sum, with the entry's name after
            // the title when it has one.
            out << Money(w,
                         U(EntryTitle(e.kind)) +
                             (e.name.isEmpty() ? QString() : QLatin1Char(' ') + e.name),
                         e.Signed());
        }
        // An entry's tax is printed as an absolute value, whatever the sign of the entry.
        if (ValidRate(e.rate))
            out << Money(w, QStringLiteral("  ") + U(RateOf(e.rate).name),
                         Currency::FromRaw(qAbs(e.TaxSum().raw)));
        for (const Tag& t : e.tags)
            AddTag(out, QStringLiteral("  "), TagAsMap(t), false);
    }
    if (res.receiptDiscount.raw)
        out << Money(w, QStringLiteral("СКИДКА НА ЧЕК"), res.receiptDiscount);
    if (res.receiptCharge.raw)
        out << Money(w, QStringLiteral("НАДБАВКА НА ЧЕК"), res.receiptCharge);
    if (res.rounding.raw)
        out << Money(w, QStringLiteral("ОКРУГЛЕНИЕ"), res.rounding);
    out << Money(w, QStringLiteral("ИТОГ"), res.sum);
    // The cash line takes payments[0] rather than the forms entry for cash; every other form
    // prints its forms value, and zero forms are skipped.
    Currency cash = res.payments[0];
    for (int f = 0; f < FormCount; ++f) {
        const Currency sum = f == FormCash ? cash : res.forms[size_t(f)];
        if (sum.raw)
            out << Money(w, U(kForms[f].name), sum);
    }
    if (res.change.raw)
        out << Money(w, QStringLiteral("СДАЧА"), res.change);
    // Rate numbers are one-based here against zero-based arrays. The zero and no-tax rates print
    // their turnover as "СУММА С …", the others their tax, and zero values are skipped.
    for (int rate = 1; rate <= kRateCount; ++rate) {
        const Currency tax = res.taxes[size_t(rate - 1)];
        const Currency turnover = res.turnover[size_t(rate - 1)];
        if (rate - 1 == kRateZero || rate - 1 == kRateNone) {
            if (turnover.raw)
                out << Money(w, QStringLiteral("СУММА С ") + U(RateOf(rate).name), turnover);
        } else if (tax.raw) {
            out << Money(w, QStringLiteral("СУММА ") + U(RateOf(rate).name), tax);
        }
    }
    // The tax-system line is always printed, even when the mask is empty.
    out << QStringLiteral("СНО: ") + TaxTypeText(slip.taxType);
    for (const Tag& t : r.tags)
        AddTag(out, {}, TagAsMap(t), false);
    if (!slip.text.isEmpty())
        out << slip.text;
    return out;
}

// Values are printed exactly as the map stores them; only quantity and the tax-system mask are
// reformatted. Missing keys give empty or zero values.
QStringList DocumentLines(const QVariantMap& props, bool showTags) {
    QStringList out;
    auto line = [&](const QString& indent, const char* name, int tag, const QString& value) {
        out << Line(indent, U(name), tag, value, showTags);
    };
    line({}, "НОМЕР ЧЕКА ЗА СМЕНУ", 1042, props.value(QStringLiteral("ReceiptNumber")).toString());
    line({}, "ПРИМЕНЯЕМАЯ СНО", 1055, TaxTypeText(props.value(QStringLiteral("TaxType")).toInt()));
    const QString in = QStringLiteral("  ");
    for (const QVariant& v : props.value(QStringLiteral("Items")).toList()) {
        const QVariantMap m = v.toMap();
        const auto kind = EntryKind(m.value(QStringLiteral("kind")).toInt());
        auto str = [&](const char* key) { return m.value(QLatin1String(key)).toString(); };
        auto num = [&](const char* key) { return m.value(QLatin1String(key)).toInt(); };
        // Non-item entries print just their title and sum, with tag 0 so no number ever shows.
        if (kind != EntryKind::Item) {
            out << Line({}, U(EntryTitle(kind)), 0, str("sum"), showTags);
            continue;
        }
        // A null value makes this a group header; the item's fields follow indented by two spaces.
        line({}, "ПРЕДМЕТ РАСЧЕТА", 1059, {});
        line(in, "НАИМ. ПРЕДМ. РАСЧ.", 1030, str("name"));
        line(in, "ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.", 1079, str("price"));
        // A fractional quantity is a structure (1291) with numerator and denominator one level
        // deeper. Otherwise the plain quantity (1023) prints with three decimals.
        if (!str("numerator").isEmpty()) {
            line(in, "ДРОБНОЕ КОЛ-ВО", 1291, {});
            line(in + in, "ЧИСЛИТЕЛЬ", 1293, str("numerator"));
            line(in + in, "ЗНАМЕНАТЕЛЬ", 1294, str("denominator"));
        } else {
            line(in, "КОЛ-ВО ПРЕДМ. РАСЧ.", 1023,
                 QString::number(m.value(QStringLiteral("quantity")).toDouble(), 'f', 3));
        }
        line(in, "СТОИМ. ПРЕДМ. РАСЧ.", 1043, str("sum"));
        if (ValidRate(num("rate"))) {
            line(in, "СТАВКА НДС", 1199, U(RateOf(num("rate")).name));
            line(in, "СУММА НДС ЗА ПРЕДМ. РАСЧ.", 1200, str("tax"));
        }
        // Payment-method sign, payment-item sign and item status appear only when nonzero, while
        // the measure unit line always prints.
        if (num("paymentTypeSign"))
            line(in, "ПРИЗН. СПОСОБА РАСЧ.", 1214, str("paymentTypeSign"));
        if (num("paymentItemSign"))
            line(in, "ПРИЗН. ПРЕДМ. РАСЧ.", 1212, str("paymentItemSign"));
        line(in, "МЕРА КОЛ-ВА ПРЕДМ. РАСЧ.", 2108, str("measureUnit"));
        if (num("itemStatus"))
            line(in, "ПРИСВ. СТАТУС ТОВАРА", 2110, str("itemStatus"));
        for (const QVariant& t : m.value(QStringLiteral("tags")).toList())
            AddTag(out, in, t.toMap(), showTags);
    }
    const QVariantList forms = props.value(QStringLiteral("Forms")).toList();
    // Bounded by both FormCount and the stored list, so a shorter list prints fewer forms. Unlike
    // ReceiptLines, zero amounts are printed here.
    for (int f = 0; f < FormCount && f < forms.size(); ++f)
        out << Line({}, U(kForms[f].name), kForms[f].tag, forms[f].toString(), showTags);
    const QVariantList taxes = props.value(QStringLiteral("Taxes")).toList();
    const QVariantList turnover = props.value(QStringLiteral("Turnover")).toList();
    // Bounded by all three sizes. A value that parses to a zero amount is skipped; an unparseable
    // one falls back to a default Currency. Indexes whose kTaxTags entry is 0 print without a
    // number.
    for (int i = 0; i < kRateCount && i < taxes.size() && i < turnover.size(); ++i) {
        const bool byTurnover = i == kRateZero || i == kRateNone;
        const QString value = (byTurnover ? turnover : taxes)[i].toString();
        if (Currency::Parse(value).value_or(Currency{}).raw == 0)
            continue;
        out << Line({},
                    (byTurnover ? QStringLiteral("СУММА С ") : QStringLiteral("СУММА ")) +
                        U(RateOf(i + 1).name),
                    kTaxTags[i], value, showTags);
    }
    for (const QVariant& t : props.value(QStringLiteral("Tags")).toList())
        AddTag(out, {}, t.toMap(), showTags);
    return out;
}

int PrintFiscal(VRContext& c, const QDateTime& now, int type, const QStringList& lines, int number,
                quint32 sign, const QString& qr) {
    // DocumentText builds the fiscal frame from the number, sign and lines, and a "QR" line is
    // appended after it.
    const QString text = VRFiscal::DocumentText(c.Store, now, type, number, sign, lines) +
                         QStringLiteral("\nQR ") + qr;
    if (const int code =
            VRPrinter::PrintText(c.Store, now, text, kReceiptFont, VRPrinter::Station{}, true))
        return code;
    // Stored only after the printer accepted the text, so a repeat never returns a document that
    // failed to print.
    c.Store.Set(Key::kLastDocument, text);
    return 0;
}

// The title, the lines, then the current time. The joined text also replaces the last document, so
// a repeat after a slip gives the slip.
int PrintSlip(VRContext& c, const QString& title, const QStringList& lines) {
    const QDateTime now = c.Now();
    QStringList text{title};
    text << lines << now.toString(QStringLiteral("dd.MM.yy hh:mm"));
    const QString joined = text.join(QLatin1Char('\n'));
    if (const int code =
            VRPrinter::PrintText(c.Store, now, joined, kReceiptFont, VRPrinter::Station{}, true))
        return code;
    c.Store.Set(Key::kLastDocument, joined);
    return 0;
}

// Per kind this prints a receipt count from operation register 140+k and a sum from cash register
// 247+k. Each form sums the kinds from cash register 4144 + 4f and is skipped when zero. The
// unclearable sums read cash registers 243+k, which are separate from the operation register 243
// used by the department report.
QStringList ShiftTotalsLines(VRStore& s) {
    // Cash and operation registers of the shift read by the reports.
    constexpr int kShiftSum = 247, kReceiptsInShift = 140, kNonClearable = 243, kCashIn = 240,
                  kCashOut = 242, kDrawer = 241, kFormsInShift = 4144;
    const int w = Width(s);
    QStringList out;
    for (int k = 0; k < KindCount; ++k) {
        out << Row(w, QStringLiteral("ЧЕКОВ ") + KindText(k),
                   QString::number(VRTotals::Operation(s, kReceiptsInShift + k)));
        out << Money(w, KindText(k), VRTotals::Cash(s, kShiftSum + k));
    }
    for (int f = 0; f < FormCount; ++f) {
        const Currency sum = SumOfKinds(s, kFormsInShift + 4 * f);
        if (sum.raw)
            out << Money(w, U(kForms[f].name), sum);
    }
    out << Money(w, QStringLiteral("ВНЕСЕНИЙ"), VRTotals::Cash(s, kCashIn));
    out << Money(w, QStringLiteral("ВЫПЛАТ"), VRTotals::Cash(s, kCashOut));
    out << Money(w, QStringLiteral("НАЛИЧНОСТЬ В КАССЕ"), VRTotals::Cash(s, kDrawer));
    for (int k = 0; k < KindCount; ++k)
        out << Money(w, QStringLiteral("НЕОБНУЛ. СУММА ") + KindText(k),
                     VRTotals::Cash(s, kNonClearable + k));
    return out;
}

// Binds each report method to its handler; the three Z-report paths and the seven other reports
// all go through this table.
void AddReportHandlers(VRHandlerTable& t) {
    t[MethodId::PrintReportWithoutCleaning] = PrintReportWithoutCleaning;
    t[MethodId::PrintReportWithCleaning] = PrintReportWithCleaning;
    t[MethodId::PrintZReportInBuffer] = PrintZReportInBuffer;
    t[MethodId::PrintZReportFromBuffer] = PrintZReportFromBuffer;
    t[MethodId::PrintDepartmentReport] = PrintDepartmentReport;
    t[MethodId::PrintTaxReport] = PrintTaxReport;
    t[MethodId::PrintCashierReport] = PrintCashierReport;
    t[MethodId::PrintHourlyReport] = PrintHourlyReport;
    t[MethodId::PrintWareReport] = PrintWareReport;
    t[MethodId::PrintOperationReg] = PrintOperationReg;
}

} // namespace VRReceipt
