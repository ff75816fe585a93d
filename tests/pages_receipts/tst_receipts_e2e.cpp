// A day at the register through the pages' own buttons, against the embedded
// virtual register: a shift opened, a receipt of two items (one with agent
// data) closed with cash and card, found in the fiscal storage by its number
// with its sum, printed on the tape; a legacy receipt and the one-button test
// receipt; cash in and out as the totals page reads them; an X report and a
// Z report that closes the shift.

#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "pages/fn/fmuFN.h"
#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuFNAgent.h"
#include "pages/receipts/fmuFNOperation.h"
#include "pages/receipts/fmuReceipt.h"
#include "pages/receipts/fmuReports.h"
#include "pages/receipts/fmuTestReceipt.h"
#include "pages/status/fmuTotalizers.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/RegisteredRegister.h"
#include "tests/support/WidgetTestSupport.h"
#include "vregister/VirtualRegister.h"

#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char kFakeClass[] = "{TEST-FAKE-RECEIPTS-E2E}";

QString Tape() {
    return VR::Shared(VR::DefaultRegisterPath())->Service(QStringLiteral("tape 200")).text;
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// An amount as shown, with the decimal separator of any locale as a point.
QString Money(QString text) {
    return text.replace(QLatin1Char(','), QLatin1Char('.'));
}

// The value after "label" on a line of the output area.
QString After(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
        if (line.trimmed().startsWith(label))
            return line.mid(line.indexOf(label) + label.size()).trimmed();
    return QStringLiteral("<none: %1>").arg(label);
}
} // namespace

class TestReceiptsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dayAtTheRegister();

private:
    QTemporaryDir FConfig;
    // The cash register 241 (cash in the drawer) as the totals page shows it.
    QString DrawerOnTotalsPage();
    int Result() { return Driver().ResultCode(); }

    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestReceiptsE2E::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The extra-payment dialog starts from no saved sums.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    F.RegisterWithVirtualRegister();
}

void TestReceiptsE2E::init() {
    F.Init();
    F.UseVirtualRegister();
}

void TestReceiptsE2E::cleanup() {
    F.Cleanup();
}

QString TestReceiptsE2E::DrawerOnTotalsPage() {
    TfmTotalizers totals;
    Find<QSpinBox>(totals, "seRegisterNumber")->setValue(241);
    Click(totals, "btnGetCashReg");
    return Money(Find<QLineEdit>(totals, "edtRegContent")->text());
}

void TestReceiptsE2E::dayAtTheRegister() {
    QCOMPARE(RegisterTheRegister(), 0);
    TDriver& d = Driver();

    TPages pages;
    TfmFN fn;
    TfmFNOperation op;
    TfmFNAgent agent;
    op.SetOwner(&pages);
    agent.SetOwner(&pages);
    CreateExPaymentsDialog(&op);

    // The shift.
    Click(fn, "btnFNBeginOpenSession");
    Click(fn, "btnOpenSession");
    QCOMPARE(Result(), 0);

    // Cash in, then the receipt: two loaves at 100, one service at 50 with a
    // payment agent's data, paid 200 in cash and 100 by card.
    SetText(op, "edtCash", QStringLiteral("1000"));
    Click(op, "btnCashIncome");
    QCOMPARE(Result(), 0);
    QCOMPARE(DrawerOnTotalsPage(), QStringLiteral("1000.00"));
    Click(op, "btnOpenCheck");
    QCOMPARE(Result(), 0);
    SetText(op, "edtStringForPrinting", QStringLiteral("Хлеб"));
    SetText(op, "edtPrice", QStringLiteral("100"));
    SetText(op, "edtQuantity", QStringLiteral("2"));
    Click(op, "btnFNOperation");
    QCOMPARE(Result(), 0);
    Find<QCheckBox>(agent, "chbAgentSign2")->setChecked(true); // "Пл. агент"
    SetText(agent, "edtPayAgentPhone", QStringLiteral("+79990001122"));
    SetText(agent, "edtSupplierName", QStringLiteral("ООО Поставщик"));
    SetText(agent, "edtSupplierINN", QStringLiteral("7707083893"));
    SetText(op, "edtStringForPrinting", QStringLiteral("Доставка"));
    SetText(op, "edtPrice", QStringLiteral("50"));
    SetText(op, "edtQuantity", QStringLiteral("1"));
    Click(op, "btnFNOperationAgent");
    QCOMPARE(Result(), 0);
    Click(op, "btnCheckSubTotal");
    QCOMPARE(Money(MemoLines(op, "memResult").join('\n')), QStringLiteral("Подытог чека: 250.00"));
    SetText(op, "edtCash", QStringLiteral("200"));
    SetText(op, "edtElectronic", QStringLiteral("100"));
    Click(op, "btnFNCloseCheckEx");
    QCOMPARE(Result(), 0);
    QStringList lines = MemoLines(op, "memResult");
    QCOMPARE(Money(After(lines, "Сдача:")), QStringLiteral("50.00"));
    const QString number = After(lines, "№ ФД :");
    const QString sign = After(lines, "ФП   :");
    QVERIFY2(number.toInt() > 1 && sign.toLongLong() > 0, qPrintable(lines.join('\n')));
    // Cash: 1000 in, 200 taken, 50 given back.
    QCOMPARE(DrawerOnTotalsPage(), QStringLiteral("1150.00"));

    // The tape shows the receipt; the storage finds it by its number.
    const QString tape = Tape();
    for (const QString& text :
         {QStringLiteral("Хлеб"), QStringLiteral("Доставка"), QStringLiteral("250.00"), sign})
        QVERIFY2(tape.contains(text), qPrintable(text + "\n" + tape));
    SetText(fn, "edtDocumentNumber", number);
    Click(fn, "btnFNFindDocument");
    QCOMPARE(Result(), 0);
    lines = MemoLines(fn);
    QVERIFY2(lines.join('\n').contains(sign), qPrintable(lines.join('\n')));
    QVERIFY2(lines.join('\n').contains(QStringLiteral("250")), qPrintable(lines.join('\n')));

    // A legacy receipt: a sale of 30, paid 50 in cash.
    TfmReceipt legacy;
    SetText(legacy, "edtPrice", QStringLiteral("30"));
    SetText(legacy, "edtQuantity", QStringLiteral("1"));
    SetText(legacy, "edtSumm1", QStringLiteral("0"));
    Click(legacy, "btnSale");
    QCOMPARE(Result(), 0);
    SetText(legacy, "edtSumm1", QStringLiteral("50"));
    Click(legacy, "btnCloseCheck");
    QCOMPARE(Result(), 0);
    QCOMPARE(Money(Find<QLineEdit>(legacy, "edtChange")->text()), QStringLiteral("20.00"));
    QCOMPARE(DrawerOnTotalsPage(), QStringLiteral("1180.00"));

    // The one-button test receipt.
    TfmTestReceipt test;
    Click(test, "btnTestReceipt");
    QCOMPARE(Result(), 0);
    QCOMPARE(F.Shown, QStringList());

    // Cash out beyond the drawer is refused; within it, taken.
    const QString before = DrawerOnTotalsPage();
    SetText(op, "edtCash", QStringLiteral("999999"));
    Click(op, "btnCashOutcome");
    QVERIFY(Result() != 0);
    QCOMPARE(DrawerOnTotalsPage(), before);
    SetText(op, "edtCash", QStringLiteral("100"));
    Click(op, "btnCashOutcome");
    QCOMPARE(Result(), 0);

    // The reports: X leaves the shift open, Z closes it.
    TfmReports reports;
    Click(reports, "btnPrintReportWithoutCleaning");
    QCOMPARE(Result(), 0);
    d.FNGetCurrentSessionParams();
    QCOMPARE(d.FNSessionState(), 1);
    Click(reports, "btnPrintReportWithCleaning");
    QCOMPARE(Result(), 0);
    d.FNGetCurrentSessionParams();
    QCOMPARE(d.FNSessionState(), 0);
    QCOMPARE(F.Shown, QStringList());
}

QTEST_MAIN(TestReceiptsE2E)
#include "tst_receipts_e2e.moc"
