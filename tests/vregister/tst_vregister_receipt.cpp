// The virtual register's receipts: the arithmetic of a close, refusals that
// leave the receipt and the totals as they were, a receipt of the fiscal data
// formats end to end through the driver (document, archive, tape, totals),
// the older receipt commands, cash moves and the shift reports.

#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/CallByName.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRReceipt.h"
#include "vregister/VRState.h"
#include "vregister/VRStore.h"
#include "vregister/VRTotals.h"
#include "vregister/VirtualRegister.h"

#include <QJsonDocument>
#include <QtTest>
#include <sqlite3.h>

using namespace VRReceipt;

namespace {

constexpr int kSysAdmin = 30;
// Serial 12345, ordinal 1, ИНН 1234567894: registration number 0000000001056534.
const QString kSerial = QStringLiteral("12345");
const QString kInn = QStringLiteral("1234567894");
const QString kRnm = QStringLiteral("0000000001056534");

Currency Money(const QString& text) {
    return Currency::Parse(text).value_or(Currency{});
}

QString Text(Currency c) {
    return QString::number(c.ToDouble(), 'f', 2);
}

// A registered register with an open shift, called by method names.
struct Bench {
    TestDataDir dir;
    std::shared_ptr<TLedgraComponent> comp = std::make_shared<TLedgraComponent>();
    TLedgra drv{comp};

    explicit Bench(bool registered = true, bool shift = true) {
        drv.SetPassword(kSysAdmin);
        if (Call("SetSerialNumber", {"SerialNumber=" + kSerial}) != 0)
            qFatal("serial number");
        if (registered &&
            Call("FNBuildRegistrationReport",
                 {"INN=" + kInn, "KKTRegistrationNumber=" + kRnm, "TaxType=3", "WorkMode=0"}) != 0)
            qFatal("registration");
        if (registered && shift && Call("OpenSession") != 0)
            qFatal("shift");
    }
    int Service(const QString& command) {
        QString text;
        return comp->ServiceCommand(command, &text);
    }
    QString Tape() {
        QString text;
        comp->ServiceCommand(QStringLiteral("tape"), &text);
        return text;
    }
    // The tape's text run together: what a wrapped line printed.
    QString TapeRun() {
        static const QRegularExpression prefix(QStringLiteral("(^|\n)font \\d \\| "));
        return Tape().replace(prefix, QString());
    }
    // Sets "Name=Value" properties and calls a method by name.
    int Call(const QString& method, const QStringList& sets = {}) {
        return CallByName(*comp, method, sets);
    }
    // Steps "Method" or "Method:Name=Value;Name=Value"; the last one's code.
    int Steps(const QStringList& steps) {
        int code = 0;
        for (const QString& step : steps) {
            const QStringList sets =
                step.section(QLatin1Char(':'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            code = step.startsWith(QLatin1String("vr "))
                       ? Service(step.mid(3))
                       : Call(step.section(QLatin1Char(':'), 0, 0), sets);
        }
        return code;
    }
    QString Get(const char* name) {
        const auto* p = Ledgra::PropertyByName(QLatin1String(name));
        return Ledgra::FormatValue(*p, comp->Get(p->id));
    }
    QString Cash(int reg) {
        drv.SetRegisterNumber(reg);
        const int code = reg >= 4096 ? drv.GetCashRegEx() : drv.GetCashReg();
        return code == 0 ? Text(drv.ContentsOfCashRegister()) : QStringLiteral("code %1").arg(code);
    }
    int Ops(int reg) {
        drv.SetRegisterNumber(reg);
        return drv.GetOperationReg() == 0 ? drv.ContentsOfOperationRegister() : -1;
    }
    // What a refused command must not change: the receipt, the mode, the
    // drawer, the shift's and the storage's sums and the archive.
    QString Snapshot() {
        QStringList parts;
        const int sub = Call("CheckSubTotal");
        parts << QStringLiteral("subtotal %1 %2").arg(sub).arg(sub == 0 ? Get("Summ1") : QString());
        drv.GetShortECRStatus();
        parts
            << QStringLiteral("mode %1 ops %2").arg(drv.ECRMode()).arg(drv.QuantityOfOperations());
        for (int reg : {0, 241, 243, 247, 251, 4144, 4228, 4294})
            parts << QStringLiteral("%1=%2").arg(reg).arg(Cash(reg));
        for (int reg : {0, 140, 200})
            parts << QStringLiteral("op%1=%2").arg(reg).arg(Ops(reg));
        drv.FNGetStatus();
        parts << QStringLiteral("fd %1").arg(drv.DocumentNumber());
        return parts.join(QLatin1Char(' '));
    }
};

// An item of the fiscal data formats: a sale of a price and quantity at a rate.
QString Item(const QString& price, const QString& qty, int rate, const QString& name = "Товар") {
    return QStringLiteral("FNOperation:CheckType=1;Price=%1;Quantity=%2;Tax1=%3;Department=1;"
                          "PaymentTypeSign=4;PaymentItemSign=1;StringForPrinting=%4")
        .arg(price, qty)
        .arg(rate)
        .arg(name);
}

} // namespace

class TestVRegisterReceipt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closeArithmetic_data();
    void closeArithmetic();
    void refusalsLeaveStateUnchanged_data();
    void refusalsLeaveStateUnchanged();
    void receiptEndToEnd();
    void closeWithoutPaper();
    void registerOverflowRefuses();
    void legacyReceipt();
    void openReceiptUpgraded();
    void cancelAndCashMoves();
    void shiftReports();
};

// The close: sums, taxes by rate, rounding, the receipt discount, payments
// and change, and its refusals. Items are "price*quantity@rate" joined by
// commas; payments "Summ1,Summ2,...".
void TestVRegisterReceipt::closeArithmetic_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("payments");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("givenTax1");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("taxes"); // rates 1 and 2

    QTest::newRow("exact cash") << "100*1@1"
                                << "100" << 0 << 0.0 << "0" << 0 << "100.00"
                                << "0.00"
                                << "16.67,0.00";
    QTest::newRow("change from the cash") << "100*1@1"
                                          << "150" << 0 << 0.0 << "0" << 0 << "100.00"
                                          << "50.00"
                                          << "16.67,0.00";
    QTest::newRow("card and cash") << "100*1@1"
                                   << "60,50" << 0 << 0.0 << "0" << 0 << "100.00"
                                   << "10.00"
                                   << "16.67,0.00";
    QTest::newRow("rounding to the rouble") << "100.45*1@1"
                                            << "100" << 45 << 0.0 << "0" << 0 << "100.00"
                                            << "0.00"
                                            << "16.74,0.00";
    QTest::newRow("two rates, quantity rounded to kopecks")
        << "33.33*0.333@1,10*3@2"
        << "41.10" << 0 << 0.0 << "0" << 0 << "41.10"
        << "0.00"
        << "1.85,2.73";
    QTest::newRow("discount on the receipt shared by rate")
        << "100*1@1,100*1@2"
        << "180" << 0 << 10.0 << "0" << 0 << "180.00"
        << "0.00"
        << "15.00,8.18";
    QTest::newRow("tax sum given by the caller") << "100*1@1"
                                                 << "100" << 0 << 0.0 << "20" << 0 << "100.00"
                                                 << "0.00"
                                                 << "20.00,0.00";
    QTest::newRow("without VAT: no tax") << "100*1@4"
                                         << "100" << 0 << 0.0 << "0" << 0 << "100.00"
                                         << "0.00"
                                         << "0.00,0.00";
    QTest::newRow("payments below the sum")
        << "100*1@1"
        << "99.99" << 0 << 0.0 << "0" << int(RC::PaymentBelowTotal) << ""
        << ""
        << "";
    QTest::newRow("card above the sum")
        << "100*1@1"
        << "0,100.01" << 0 << 0.0 << "0" << int(RC::CashlessAboveTotal) << ""
        << ""
        << "";
    QTest::newRow("cash past the money type")
        << "100*1@1"
        << "10995116278" << 0 << 0.0 << "0" << int(RC::CashRange) << ""
        << ""
        << "";
    QTest::newRow("rounding of a rouble")
        << "100*1@1"
        << "100" << 100 << 0.0 << "0" << int(RC::BadParameters) << ""
        << ""
        << "";
    QTest::newRow("discount of 100%") << "100*1@1"
                                      << "0" << 0 << 100.0 << "0" << int(RC::DiscountRange) << ""
                                      << ""
                                      << "";
    QTest::newRow("no items") << ""
                              << "0" << 0 << 0.0 << "0" << int(RC::ZeroTotal) << ""
                              << ""
                              << "";
}

void TestVRegisterReceipt::closeArithmetic() {
    QFETCH(QString, items);
    QFETCH(QString, payments);
    QFETCH(int, rounding);
    QFETCH(double, discount);
    QFETCH(QString, givenTax1);
    QFETCH(int, code);
    Receipt r;
    r.open = true;
    for (const QString& it : items.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Entry e;
        e.price = Money(it.section(QLatin1Char('*'), 0, 0));
        e.quantity = it.section(QLatin1Char('*'), 1).section(QLatin1Char('@'), 0, 0).toDouble();
        e.rate = it.section(QLatin1Char('@'), 1).toInt();
        e.sum = *ItemSum(e.price, e.quantity);
        r.entries.push_back(e);
    }
    CloseInput in;
    const QStringList pay = payments.split(QLatin1Char(','));
    for (int i = 0; i < pay.size(); ++i)
        in.payments[size_t(i)] = Money(pay[i]);
    in.roundingKopecks = rounding;
    in.discountPercent = discount;
    in.taxValues[0] = Money(givenTax1);
    const CloseResult res = Close(r, in);
    QCOMPARE(res.code, code);
    if (code != 0)
        return;
    QTEST(Text(res.sum), "sum");
    QTEST(Text(res.change), "change");
    QTEST(Text(res.taxes[0]) + "," + Text(res.taxes[1]), "taxes");
    // What was paid is the sum and the change, by form.
    Currency forms;
    for (const Currency& f : res.forms)
        forms = forms + f;
    QCOMPARE(Text(forms), Text(res.sum));
}

// Each refusal answers the register's code and leaves the receipt, the mode,
// the totals and the archive as they were.
void TestVRegisterReceipt::refusalsLeaveStateUnchanged_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    const QString open = QStringLiteral("OpenCheck:CheckType=0");
    const QString item = Item("100", "1", 1);
    QTest::newRow("a receipt already open") << QStringList{open} << open << int(RC::ReceiptOpen);
    QTest::newRow("shift closed") << QStringList{"PrintReportWithCleaning"} << open
                                  << int(RC::ShiftClosed);
    QTest::newRow("shift over 24 hours")
        << QStringList{"vr clock-offset 90000"} << open << int(RC::ShiftOver24h);
    QTest::newRow("item of another kind")
        << QStringList{open, item}
        << QStringLiteral("FNOperation:CheckType=3;Price=1;Quantity=1;Tax1=1;PaymentTypeSign=4;"
                          "PaymentItemSign=1")
        << int(RC::WrongReceiptType);
    QTest::newRow("price past the money type")
        << QStringList{open, item} << Item("10995116278", "1", 1) << int(RC::PriceRange);
    QTest::newRow("product past the money type")
        << QStringList{open, item} << Item("10995116277", "2", 1) << int(RC::MultiplyOverflow);
    QTest::newRow("zero quantity")
        << QStringList{open, item} << Item("1", "0", 1) << int(RC::QuantityRange);
    QTest::newRow("tax rate out of range")
        << QStringList{open, item} << Item("1", "1", 11) << int(RC::BadParameters);
    QTest::newRow("payments below the total")
        << QStringList{open, item} << QStringLiteral("FNCloseCheckEx:Summ1=99.99;TaxType=1")
        << int(RC::PaymentBelowTotal);
    QTest::newRow("tax system not registered")
        << QStringList{open, item} << QStringLiteral("FNCloseCheckEx:Summ1=100;TaxType=4")
        << int(RC::FnTagMismatch);
    QTest::newRow("close without a receipt")
        << QStringList{} << QStringLiteral("FNCloseCheckEx:Summ1=100") << int(RC::NotInMode);
    QTest::newRow("storno beyond the department")
        << QStringList{"Sale:Price=10;Quantity=1;Department=1"}
        << QStringLiteral("Storno:Price=20;Quantity=1;Department=1") << int(RC::DepartmentShort);
    QTest::newRow("discount beyond the receipt")
        << QStringList{"Sale:Price=10;Quantity=1;Department=1"}
        << QStringLiteral("Discount:Summ1=10.01") << int(RC::DiscountAboveReceipt);
    QTest::newRow("cash-out beyond the cash")
        << QStringList{"CashIncome:Summ1=50"} << QStringLiteral("CashOutcome:Summ1=50.01")
        << int(RC::NotEnoughCash);
    QTest::newRow("buy paid beyond the cash")
        << QStringList{"CashIncome:Summ1=5", "Buy:Price=10;Quantity=1;Department=1"}
        << QStringLiteral("CloseCheck:Summ1=10") << int(RC::NotEnoughCash);
    QTest::newRow("cash move in an open receipt")
        << QStringList{open} << QStringLiteral("CashIncome:Summ1=1") << int(RC::ReceiptOpen);
    QTest::newRow("item tag without an item")
        << QStringList{open} << QStringLiteral("FNSendTagOperation:TagNumber=1222;TagValueInt=1")
        << int(RC::WrongAction);
    QTest::newRow("shift report in an open receipt")
        << QStringList{open} << QStringLiteral("PrintReportWithCleaning") << int(RC::ReceiptOpen);
}

void TestVRegisterReceipt::refusalsLeaveStateUnchanged() {
    QFETCH(QStringList, setup);
    QFETCH(QString, call);
    QFETCH(int, code);
    Bench b;
    for (const QString& step : setup)
        QVERIFY2(b.Steps({step}) == 0, qPrintable(step));
    const QString before = b.Snapshot();
    QCOMPARE(b.Steps({call}), code);
    QCOMPARE(b.drv.ResultCodeDescription(), Ledgra::ResultText(code));
    QCOMPARE(b.Snapshot(), before);
}

// A receipt as the FN receipt page and the agent page send it: items with
// tags bound to them, a tag of the document, the close; then the archive,
// the document's text, its QR code, the tape and the totals.
void TestVRegisterReceipt::receiptEndToEnd() {
    Bench b;
    QCOMPARE(b.Call("OpenCheck", {"CheckType=0"}), 0);
    QCOMPARE(b.drv.GetShortECRStatus(), 0);
    QCOMPARE(b.drv.ECRMode(), 8);
    QCOMPARE(b.drv.FNGetStatus(), 0);
    QCOMPARE(b.drv.FNCurrentDocument(), 4); // the storage has a receipt begun
    QCOMPARE(b.Steps({Item("100", "2", 1, "Булка"),
                      "FNSendTagOperation:TagNumber=1222;TagType=0;TagValueInt=36",
                      "FNBeginSTLVTag:TagNumber=1223",
                      "FNAddTag:TagNumber=1075;TagType=7;TagValueStr=+79990001122",
                      "FNSendSTLVTagOperation:TagNumber=1223",
                      "FNOperation:CheckType=1;Price=50;Tax1=2;Department=2;PaymentTypeSign=4;"
                      "PaymentItemSign=1;DivisionalQuantity=1;Numerator=1;Denominator=2;"
                      "StringForPrinting=Молоко",
                      "FNSendTag:TagNumber=1008;TagType=7;TagValueStr=client@example.com"}),
             0);
    QCOMPARE(b.Call("CheckSubTotal"), 0);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("225.0000"));
    QCOMPARE(b.Call("FNCloseCheckEx", {"Summ1=300", "TaxType=1", "DivisionalQuantity=0",
                                       "StringForPrinting=Спасибо"}),
             0);
    QCOMPARE(b.Get("Change"), QStringLiteral("75.0000"));
    QCOMPARE(b.drv.DocumentNumber(), 3); // registration, shift, receipt
    const quint32 sign = b.drv.FiscalSign();
    QVERIFY(sign >= 1000000000u);

    // The archive: found, as text with every tag in the order sent, as QR.
    QCOMPARE(b.Call("FNFindDocument", {"DocumentNumber=3"}), 0);
    QCOMPARE(b.drv.DocumentType(), 3);
    QCOMPARE(b.Get("OperationType"), QStringLiteral("1"));
    QCOMPARE(b.Get("Summ1"), QStringLiteral("225.0000"));
    QCOMPARE(b.drv.FiscalSign(), sign);
    QCOMPARE(b.Call("FNGetDocumentAsString",
                    {"RequestDocumentType=0", "ShowTagNumber=1", "DocumentNumber=3"}),
             0);
    const QStringList doc = b.drv.StringForPrinting().split(QLatin1Char('\n'));
    const QStringList expected = {
        "КАССОВЫЙ ЧЕК",
        "ПРИЗН. РАСЧ. (1054): 1",
        "СУММА (1020): 225.00",
        "ПРИМЕНЯЕМАЯ СНО (1055): ОСН",
        "  НАИМ. ПРЕДМ. РАСЧ. (1030): Булка",
        "  СТАВКА НДС (1199): НДС 20%",
        "  СУММА НДС ЗА ПРЕДМ. РАСЧ. (1200): 33.33",
        "  ПРИЗН. АГЕНТА ПО ПРЕДМ. РАСЧ. (1222): 36",
        "  ДАННЫЕ АГЕНТА (1223)",
        "    ТЕЛ. ОП. ПЕРЕВОДА (1075): +79990001122",
        "  НАИМ. ПРЕДМ. РАСЧ. (1030): Молоко",
        "    ЧИСЛИТЕЛЬ (1293): 1",
        "    ЗНАМЕНАТЕЛЬ (1294): 2",
        "  СТОИМ. ПРЕДМ. РАСЧ. (1043): 25.00",
        "НАЛИЧНЫМИ (1031): 225.00",
        "СУММА НДС 20% (1102): 33.33",
        "СУММА НДС 10% (1103): 2.27",
        "ТЕЛ. ИЛИ ЭЛ. АДР. ПОКУПАТЕЛЯ (1008): client@example.com",
    };
    qsizetype at = -1;
    for (const QString& line : expected) {
        const qsizetype found = doc.indexOf(line, at + 1);
        QVERIFY2(found > at, qPrintable(line + "\n---\n" + doc.join('\n')));
        at = found;
    }
    QCOMPARE(b.Call("FNGetSerial"), 0);
    const QString fn = b.drv.SerialNumber();
    QCOMPARE(b.Call("FNReadFiscalBarcode", {"DocumentNumber=3"}), 0);
    QVERIFY2(
        b.drv.BarCode().endsWith(QStringLiteral("&s=225.00&fn=%1&i=3&fp=%2&n=1").arg(fn).arg(sign)),
        qPrintable(b.drv.BarCode()));

    // The paper: items, total, payment, change, the document's number, sign and QR.
    const QString tape = b.Tape();
    for (const QString& part :
         {QStringLiteral("КАССОВЫЙ ЧЕК"), QStringLiteral("Булка"), QStringLiteral("2.000 X 100.00"),
          QStringLiteral("1/2 X 50.00"), QStringLiteral("=225.00"), QStringLiteral("СДАЧА"),
          QStringLiteral("=75.00"), QStringLiteral("Спасибо"),
          QStringLiteral("ФД 3  ФП %1").arg(sign)})
        QVERIFY2(tape.contains(part), qPrintable(part + "\n---\n" + tape));
    QVERIFY(b.TapeRun().contains(QStringLiteral("QR ") + b.drv.BarCode()));

    // Totals: the drawer, the non-clearable and shift sums, the FN counters.
    QCOMPARE(b.drv.GetShortECRStatus(), 0);
    QCOMPARE(b.drv.ECRMode(), 2);
    QCOMPARE(b.drv.FNGetStatus(), 0);
    QCOMPARE(b.drv.FNCurrentDocument(), 0);
    QCOMPARE(b.Cash(241), QStringLiteral("225.00"));
    QCOMPARE(b.Cash(243), QStringLiteral("225.00"));
    QCOMPARE(b.Cash(247), QStringLiteral("225.00"));
    QCOMPARE(b.Cash(4120), QStringLiteral("33.33"));     // tax 20% of sales in the shift
    QCOMPARE(b.Cash(4100), QStringLiteral("25.00"));     // turnover 10% of sales in the shift
    QCOMPARE(b.Cash(4228), QStringLiteral("1.00"));      // receipts in the shift
    QCOMPARE(b.Cash(4294 + 12), QStringLiteral("1.00")); // sale receipts of the storage
    QCOMPARE(b.Cash(4357), QStringLiteral("1.00"));      // receipts with an agent sign
    QCOMPARE(b.Cash(251), QStringLiteral("0.00"));       // the receipt's register, cleared
    QCOMPARE(b.Ops(140), 1);
    QCOMPARE(b.Ops(204), 2);
    QCOMPARE(b.Call("FNGetNonClearableSumm"), 0);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("225.0000"));
    QCOMPARE(b.Call("FNGetCurrentSessionParams"), 0);
    QCOMPARE(b.drv.ReceiptNumber(), 1);
    QCOMPARE(b.Call("RepeatDocument"), 0);
    QVERIFY(b.Tape().contains(QStringLiteral("КОПИЯ")));
}

// The slip is printed before the document is made: a printer out of paper
// refuses the close and leaves the receipt open, with no document behind.
void TestVRegisterReceipt::closeWithoutPaper() {
    Bench b;
    QCOMPARE(b.Steps({"OpenCheck:CheckType=0", Item("10", "1", 1)}), 0);
    auto paper = [](bool in) {
        VRStore s(VR::DefaultRegisterPath());
        VRStore::Transaction t(s);
        constexpr int kPaper = 1 << VRState::FlagReceiptRibbon;
        s.Set(VRState::Key::kFlags, in ? VRState::kDefaultFlags : VRState::kDefaultFlags & ~kPaper);
        t.Commit();
    };
    paper(false);
    const QString before = b.Snapshot();
    QCOMPARE(b.Call("FNCloseCheckEx", {"Summ1=10", "TaxType=1"}), int(RC::NoReceiptPaper));
    QCOMPARE(b.Snapshot(), before);
    paper(true);
    QCOMPARE(b.Call("FNCloseCheckEx", {"Summ1=10", "TaxType=1"}), 0);
    QCOMPARE(b.drv.DocumentNumber(), 3);
}

// The older commands: items, storno, discount and charge, a close with a
// discount in percent; every kind of receipt adds to its own registers.
// A register past its range refuses the operation with the register's code;
// nothing of it is stored and the register goes on answering.
void TestVRegisterReceipt::registerOverflowRefuses() {
    Bench b;
    {
        VRStore s(VR::DefaultRegisterPath());
        VRStore::Transaction t(s);
        // The shift's cash-in sum (240) at the end of its range.
        VRTotals::SetCash(s, 240, Currency::FromRaw(std::numeric_limits<qint64>::max() - 1));
        t.Commit();
    }
    const QString before = b.Snapshot();
    QCOMPARE(b.Call("CashIncome", {"Summ1=100"}), int(RC::ShiftOverflow));
    QCOMPARE(b.Snapshot(), before);
    QCOMPARE(b.Call("CashOutcome", {"Summ1=100"}), int(RC::NotEnoughCash));
    QCOMPARE(b.Snapshot(), before);

    // A damaged stored receipt with amounts no receipt can hold reads them as
    // zero: its sums never overflow.
    VRStore s(VR::DefaultRegisterPath());
    VRStore::Transaction t(s);
    s.Set(VRState::Key::kReceipt, QStringLiteral(R"({"open":true,"kind":0,"tags":[]})"));
    s.Exec("INSERT INTO receipt_entries (seq, entry) VALUES (0, ?1), (1, ?2)",
           {QStringLiteral(R"({"k":0,"price":9000000000000000000,)"
                           R"("sum":9000000000000000000,"tax":-5})"),
            QStringLiteral(R"({"k":0,"sum":100})")});
    const VRReceipt::Receipt damaged = VRReceipt::Load(s);
    QCOMPARE(damaged.entries.size(), size_t(2));
    QCOMPARE(damaged.entries[0].sum.raw, 0);
    QCOMPARE(damaged.entries[0].tax->raw, 0);
    QCOMPARE(damaged.Total().raw, 100);
}

void TestVRegisterReceipt::legacyReceipt() {
    Bench b;
    QCOMPARE(b.Steps({"Sale:Price=100;Quantity=1;Department=1;Tax1=1",
                      "Sale:Price=50;Quantity=2;Department=2;Tax1=2",
                      "Storno:Price=50;Quantity=1;Department=2;Tax1=2", "Discount:Summ1=10;Tax1=1",
                      "Charge:Summ1=5;Tax1=1", "StornoCharge:Summ1=5;Tax1=1"}),
             0);
    QCOMPARE(b.Call("CheckSubTotal"), 0);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("140.0000"));
    QCOMPARE(b.Call("CloseCheck", {"Summ1=200", "DiscountOnCheck=50"}), 0);
    QCOMPARE(b.Get("Change"), QStringLiteral("130.0000"));
    QCOMPARE(b.Cash(64), QStringLiteral("100.00")); // sales in department 1
    QCOMPARE(b.Cash(68), QStringLiteral("50.00"));  // department 2 less its storno
    QCOMPARE(b.Cash(148), QStringLiteral("50.00")); // storno of sales
    QCOMPARE(b.Cash(132), QStringLiteral("80.00")); // discounts: 10 and half of 140
    QCOMPARE(b.Cash(241), QStringLiteral("70.00"));

    // A return of a sale pays the cash back and counts as a return.
    QCOMPARE(b.Steps({"ReturnSale:Price=30;Quantity=1;Department=1;Tax1=1",
                      "CloseCheckEx:Summ1=30;DiscountOnCheck=0"}),
             0);
    QCOMPARE(b.Cash(241), QStringLiteral("40.00"));
    QCOMPARE(b.Cash(245), QStringLiteral("30.00"));
    QCOMPARE(b.Cash(4360), QStringLiteral("30.00"));

    // The excisable operation and the close with an absolute discount.
    QCOMPARE(b.Steps({"ExcisableOperation:OperationType=0;Price=20;Department=1;Tax1=1",
                      "ExcisableOperation:OperationType=16;Price=20;Department=1;Tax1=1",
                      "Sale:Price=10;Quantity=1;Department=1",
                      "CloseCheckBel:Summ1=10;DiscountValue=2;ChargeValue=1"}),
             0);
    QCOMPARE(b.Get("Change"), QStringLiteral("1.0000"));
}

// A register left with a receipt open by a version that kept the receipt's
// entries inside its state: after the upgrade the receipt is still open with
// every entry, takes more and closes with its whole sum.
void TestVRegisterReceipt::openReceiptUpgraded() {
    Bench b;
    QCOMPARE(b.Steps({"OpenCheck:CheckType=0", Item("100.00", "1", 1, "Первый"),
                      Item("50.00", "2", 2, "Второй")}),
             0);
    QCOMPARE(b.Call("Disconnect"), 0);
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(b.dir.File("vregister.db")).constData(), &db),
                 SQLITE_OK);
        const char* downgrade =
            "UPDATE state SET value = json_set(json_remove(value, '$.rev'), '$.entries', "
            "  (SELECT json_group_array(json(entry)) FROM "
            "   (SELECT entry FROM receipt_entries ORDER BY seq))) WHERE key = 'receipt';"
            "DROP TABLE receipt_entries; PRAGMA user_version = 10;";
        QCOMPARE(sqlite3_exec(db, downgrade, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QCOMPARE(b.Call("CheckSubTotal"), 0);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("200.0000"));
    QCOMPARE(b.Steps({Item("25.00", "1", 1, "Третий")}), 0);
    QCOMPARE(b.Call("FNCloseCheckEx", {"Summ1=300", "TaxType=1"}), 0);
    QCOMPARE(b.Get("Change"), QStringLiteral("75.0000"));
    const QString tape = b.Tape();
    for (const char* name : {"Первый", "Второй", "Третий"})
        QVERIFY2(tape.contains(QString::fromUtf8(name)), name);
    QCOMPARE(b.Steps({"OpenCheck:CheckType=0", Item("10.00", "1", 1)}), 0);
    QCOMPARE(b.Call("CheckSubTotal"), 0);
    QCOMPARE(b.Get("Summ1"), QStringLiteral("10.0000"));
}

void TestVRegisterReceipt::cancelAndCashMoves() {
    Bench b;
    QCOMPARE(b.Steps({"CashIncome:Summ1=500", "CashOutcome:Summ1=120.5"}), 0);
    QCOMPARE(b.Cash(241), QStringLiteral("379.50"));
    QCOMPARE(b.Cash(240), QStringLiteral("500.00"));
    QCOMPARE(b.Cash(242), QStringLiteral("120.50"));
    QCOMPARE(b.Cash(4284), QStringLiteral("500.00"));
    QCOMPARE(b.Steps({"OpenCheck:CheckType=0", Item("10", "3", 1)}), 0);
    QCOMPARE(b.Cash(251), QStringLiteral("30.00"));
    QCOMPARE(b.Call("CancelCheck"), 0);
    QCOMPARE(b.Cash(251), QStringLiteral("0.00"));
    QCOMPARE(b.Cash(4288), QStringLiteral("30.00")); // cancelled in the shift
    QCOMPARE(b.Ops(182), 1);
    QCOMPARE(b.Call("CancelCheck"), int(RC::NotInMode));
    QVERIFY(b.Tape().contains(QStringLiteral("ЧЕК АННУЛИРОВАН")));
    // The cancelled receipt made no document.
    QCOMPARE(b.drv.FNGetStatus(), 0);
    QCOMPARE(b.drv.DocumentNumber(), 2);

    // Cancelling the storage's open document cancels the receipt with it:
    // nothing is left to close into a document the storage dropped.
    QCOMPARE(b.Steps({"OpenCheck:CheckType=0", Item("10", "2", 1)}), 0);
    QCOMPARE(b.Call("FNCancelDocument"), 0);
    QCOMPARE(b.Cash(251), QStringLiteral("0.00"));
    QCOMPARE(b.Cash(4288), QStringLiteral("50.00"));
    QCOMPARE(b.Call("CancelCheck"), int(RC::NotInMode));
    QCOMPARE(b.drv.FNGetStatus(), 0);
    QCOMPARE(b.drv.DocumentNumber(), 2);
}

// X and Z reports print the shift's totals; Z closes the shift and clears
// them, the buffered Z prints later what it kept.
void TestVRegisterReceipt::shiftReports() {
    Bench b;
    QCOMPARE(b.Steps({Item("99.90", "1", 1), "FNCloseCheckEx:Summ1=100;TaxType=1"}), 0);
    QCOMPARE(b.Call("PrintReportWithoutCleaning"), 0);
    QString tape = b.Tape();
    QVERIFY(tape.contains(QStringLiteral("ОТЧЕТ БЕЗ ГАШЕНИЯ")));
    QVERIFY(tape.contains(QStringLiteral("=99.90")));
    QCOMPARE(b.Ops(178), 1);
    for (const char* report : {"PrintDepartmentReport", "PrintTaxReport", "PrintCashierReport",
                               "PrintHourlyReport", "PrintWareReport", "PrintOperationReg"})
        QVERIFY2(b.Call(QLatin1String(report)) == 0, report);
    QVERIFY(b.Tape().contains(QStringLiteral("ОТДЕЛ 1 ПРИХОД")));

    QCOMPARE(b.Service("clear-tape"), 0);
    QCOMPARE(b.Call("PrintReportWithCleaning"), 0);
    tape = b.Tape();
    QVERIFY(tape.contains(QStringLiteral("ОТЧЕТ О ЗАКР. СМЕНЫ")));
    QVERIFY(tape.contains(QStringLiteral("=99.90")));
    QCOMPARE(b.Cash(247), QStringLiteral("0.00"));  // the shift's sum cleared
    QCOMPARE(b.Cash(243), QStringLiteral("99.90")); // the non-clearable one kept
    QCOMPARE(b.Cash(241), QStringLiteral("99.90")); // the drawer kept

    // Into the buffer: the shift closes, the paper stays blank until asked.
    QCOMPARE(b.Call("OpenSession"), 0);
    QCOMPARE(b.Service("clear-tape"), 0);
    QCOMPARE(b.Call("PrintZReportInBuffer"), 0);
    QCOMPARE(b.drv.DocumentNumber(), 6);
    QVERIFY(!b.Tape().contains(QStringLiteral("ОТЧЕТ О ЗАКР. СМЕНЫ")));
    QCOMPARE(b.Call("PrintZReportFromBuffer"), 0);
    QVERIFY(b.Tape().contains(QStringLiteral("ОТЧЕТ О ЗАКР. СМЕНЫ")));
    QCOMPARE(b.Call("PrintZReportFromBuffer"), int(RC::NoData));
}

QTEST_GUILESS_MAIN(TestVRegisterReceipt)
#include "tst_vregister_receipt.moc"
