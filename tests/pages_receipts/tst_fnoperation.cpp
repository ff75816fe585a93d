// The page "Операции ФН": the item, opening and closing sequences as the
// driver receives them, the fields' enabling, refused input before any
// property is set, the result lines, and the item with the agent page's
// attributes.

#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuFNAgent.h"
#include "pages/receipts/fmuFNOperation.h"
#include "tests/pages_receipts/ReceiptTestSupport.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

namespace {

// Class identifier for this file's fake driver, distinct from the agent test's.
const char kFakeClass[] = "{TEST-FAKE-FNOPERATION}";

// The page names a refused field by its driver property (Price, Summ1, ...), not by its edit's
// name; too-long input gets a different wording, as refusedInput_data shows.
QString BadField(const char* name) {
    return QStringLiteral("Некорректное значение в поле\n\"%1\"").arg(QString::fromUtf8(name));
}

// Selects the list item with this text.
void Choose(QWidget& page, const char* list, const char* text) {
    auto* cb = Find<QComboBox>(page, list);
    const int index = cb->findText(QString::fromUtf8(text));
    if (index < 0)
        qFatal("no item %s in %s", text, list);
    cb->setCurrentIndex(index);
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// The item sequence with the design defaults of the page.
QStringList DefaultItem(int checkType = 1) {
    // The log btnFNOperation writes for an untouched page, in the order the page sets the
    // properties. checkType is the value written to CheckType for the item, 1..4, which is not the
    // value the check-opening buttons write (see checkTypeEncodings_data).
    return {"Set TaxValueEnabled=0",
            "Set Summ1Enabled=0",
            QStringLiteral("Set CheckType=%1").arg(checkType),
            "Set TaxValue=0.0000",
            "Set Tax1=1",
            "Set Summ1=0.0000",
            "Set PaymentTypeSign=1",
            "Set PaymentItemSign=1",
            "Set ProductAssignedStatus=0",
            "Set Department=0",
            "Set Price=100.0000",
            "Set Quantity=1",
            "Set StringForPrinting=Товар",
            "Set MeasureUnit=0",
            "Set DivisionalQuantity=0",
            "Set Numerator=1",
            "Set Denominator=1",
            "Call FNOperation"};
}

} // namespace

class TestFNOperation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lists();
    void itemSequence();
    void checkTypeEncodings_data();
    void checkTypeEncodings();
    void assignedStatusFollowsSubject();
    void fractionKeepsQuantity();
    void refusedInput_data();
    void refusedInput();
    void failedItemIsLeftToThePanel();
    void closeCheck();
    void failedCloseWritesNothing();
    void extraPaymentsFromTheDialog();
    void subTotal_data();
    void subTotal();
    void nonClearableSumms_data();
    void nonClearableSumms();
    void cashInOut_data();
    void cashInOut();
    void adminCancel_data();
    void adminCancel();
    void itemWithAgent();
    void itemWithAgentStopsAtRefusal_data();
    void itemWithAgentStopsAtRefusal();
    void itemWithoutAgentPage();

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmFNOperation> FPage;
};

void TestFNOperation::initTestCase() {
    F.Register();
}

void TestFNOperation::init() {
    F.Init();
    FPage = std::make_unique<TfmFNOperation>();
}

void TestFNOperation::cleanup() {
    FPage.reset();
    F.Cleanup();
}

// Reads each list's item data, the codes the page sends, rather than the visible texts.
void TestFNOperation::lists() {
    const auto codes = [&](const char* list) {
        auto* cb = Find<QComboBox>(*FPage, list);
        QList<int> r;
        for (int i = 0; i < cb->count(); ++i)
            r << cb->itemData(i).toInt();
        return r;
    };
    QCOMPARE(codes("cbTaxType"), QList<int>({1, 2, 4, 16, 32}));
    QCOMPARE(codes("cbProductAssignedStatus"), QList<int>({0, 1, 2, 3, 4, 5, 6, 255}));
    const QList<int> subjects = codes("cbPaymentItemSign");
    // 31 subjects; the last six are 26, 27, 30, 31, 32 and 33, with no 28 or 29.
    QCOMPARE(subjects.size(), 31);
    QCOMPARE(subjects.mid(25), QList<int>({26, 27, 30, 31, 32, 33}));
    // Every coded item begins with its code.
    for (const char* list : {"cbPaymentItemSign", "cbProductAssignedStatus", "cbMeasureUnit"}) {
        auto* cb = Find<QComboBox>(*FPage, list);
        for (int i = 0; i < cb->count(); ++i)
            QVERIFY2(cb->itemText(i).startsWith(cb->itemData(i).toString() + QLatin1Char('.')),
                     qPrintable(cb->itemText(i)));
    }
    auto* departments = Find<QComboBox>(*FPage, "cbDepartment");
    // 17 departments, and index 16 reads "16 отдел", so an index matches its department number.
    QCOMPARE(departments->count(), 17);
    QCOMPARE(departments->itemText(16), QStringLiteral("16 отдел"));
}

// Traced through the log below: " 1 234,5 " loses its blanks and takes the comma as the point,
// giving Price=1234.5000; "514.375" becomes TaxValue=514.3800, two decimals written as four;
// "3086,25" becomes Summ1=3086.2500; "2.5" stays Quantity=2.5; "Возврат расхода" gives
// CheckType=4; the checked boxes write their Enabled flags as 1 first.
void TestFNOperation::itemSequence() {
    SetText(*FPage, "edtStringForPrinting", QStringLiteral("Молоко"));
    SetText(*FPage, "edtPrice", QStringLiteral(" 1 234,5 "));
    Find<QCheckBox>(*FPage, "chbSumm1Enabled")->click();
    SetText(*FPage, "edtSumm1", QStringLiteral("3086,25"));
    Find<QCheckBox>(*FPage, "chbTaxValueEnabled")->click();
    SetText(*FPage, "edtTaxValue", QStringLiteral("514.375"));
    SetText(*FPage, "edtQuantity", QStringLiteral("2.5"));
    Choose(*FPage, "cbPaymentTypeSign", "4. Полный расчет");
    Choose(*FPage, "cbPaymentItemSign", "31. АТМ");
    Choose(*FPage, "cbProductAssignedStatus", "255. Статус товара не изменился");
    Choose(*FPage, "cbMeasureUnit", "11. Килограмм");
    Choose(*FPage, "cbTax1", "10.НДС 7/107");
    Choose(*FPage, "cbCheckType", "Возврат расхода");
    Choose(*FPage, "cbDepartment", "16 отдел");
    TNotifierLog notifier;
    Click(*FPage, "btnFNOperation");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set TaxValueEnabled=1", "Set Summ1Enabled=1", "Set CheckType=4",
                          "Set TaxValue=514.3800", "Set Tax1=10", "Set Summ1=3086.2500",
                          "Set PaymentTypeSign=4", "Set PaymentItemSign=31",
                          "Set ProductAssignedStatus=255", "Set Department=16",
                          "Set Price=1234.5000", "Set Quantity=2.5", "Set StringForPrinting=Молоко",
                          "Set MeasureUnit=11", "Set DivisionalQuantity=0", "Set Numerator=1",
                          "Set Denominator=1", "Call FNOperation"}));
    // The one click produces exactly two notifier changes, false then true, and no message.
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
    QCOMPARE(F.Shown, QStringList());
}

// The openings write driverType (sale 0, purchase 1, sale return 2, purchase return 3), while the
// item writes sign, 1..4 in list order; for "Расход", for example, the openings write 1 and the
// item writes 3.
void TestFNOperation::checkTypeEncodings_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<int>("sign");
    QTest::newRow("sale") << "Приход" << 0 << 1;
    QTest::newRow("sale return") << "Возврат прихода" << 2 << 2;
    QTest::newRow("purchase") << "Расход" << 1 << 3;
    QTest::newRow("purchase return") << "Возврат расхода" << 3 << 4;
}

// Both opening buttons write CheckType before their call, and the item then follows with its own
// encoding of the same choice.
void TestFNOperation::checkTypeEncodings() {
    QFETCH(QString, type);
    QFETCH(int, driverType);
    QFETCH(int, sign);
    Choose(*FPage, "cbCheckType", qPrintable(type));
    const QString opening = QStringLiteral("Set CheckType=%1").arg(driverType);
    Click(*FPage, "btnOpenCheck");
    Click(*FPage, "btnFNOpenCheckCorrection");
    Click(*FPage, "btnFNOperation");
    QCOMPARE(F.Fake->Log(),
             QStringList({opening, "Call OpenCheck", opening, "Call FNOpenCheckCorrection"}) +
                 DefaultItem(sign));
}

// The status list is enabled by subject 30 and disabled by subject 27; while disabled it sends 0,
// even though index 3 (code 3) was chosen earlier.
void TestFNOperation::assignedStatusFollowsSubject() {
    auto* status = Find<QComboBox>(*FPage, "cbProductAssignedStatus");
    FPage->show();
    QVERIFY(!status->isEnabled());
    Choose(*FPage, "cbPaymentItemSign", "30. АТНМ");
    QVERIFY(status->isEnabled());
    status->setCurrentIndex(3);
    Click(*FPage, "btnFNOperation");
    QVERIFY(F.Fake->Log().contains(QStringLiteral("Set ProductAssignedStatus=3")));
    Choose(*FPage, "cbPaymentItemSign", "27. Выдача ДС");
    QVERIFY(!status->isEnabled());
    F.Fake->ClearLog();
    Click(*FPage, "btnFNOperation");
    QVERIFY(F.Fake->Log().contains(QStringLiteral("Set ProductAssignedStatus=0")));
}

// The fraction box disables Quantity and enables Numerator and Denominator, yet the Quantity text
// is still sent. Entries 11 to 16 of the log are the places of Quantity through Denominator in
// DefaultItem's order.
void TestFNOperation::fractionKeepsQuantity() {
    auto* quantity = Find<QLineEdit>(*FPage, "edtQuantity");
    QVERIFY(quantity->isEnabled());
    QVERIFY(!Find<QLineEdit>(*FPage, "edtNumerator")->isEnabled());
    Find<QCheckBox>(*FPage, "chbDivisionalQuantity")->click();
    QVERIFY(!quantity->isEnabled());
    QVERIFY(Find<QLineEdit>(*FPage, "edtNumerator")->isEnabled());
    QVERIFY(Find<QLineEdit>(*FPage, "edtDenominator")->isEnabled());
    quantity->setText(QStringLiteral("3"));
    SetText(*FPage, "edtNumerator", QStringLiteral("1"));
    SetText(*FPage, "edtDenominator", QStringLiteral("4"));
    Click(*FPage, "btnFNOperation");
    const QStringList log = F.Fake->Log();
    QCOMPARE(log.mid(11, 6),
             QStringList({"Set Quantity=3", "Set StringForPrinting=Товар", "Set MeasureUnit=0",
                          "Set DivisionalQuantity=1", "Set Numerator=1", "Set Denominator=4"}));
}

// Every row refuses a single field. The item sum is parsed even though its box is left as the page
// starts. Rounding is written as a whole number (" 99 " in closeCheck), so "0,5" is refused.
// edtCash is Summ1 both for the close and for cash-in. 1025 characters give a message that names
// the field's label.
void TestFNOperation::refusedInput_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    const QString item = QStringLiteral("btnFNOperation");
    const QString close = QStringLiteral("btnFNCloseCheckEx");
    QTest::newRow("price") << "edtPrice"
                           << "10 руб" << item << BadField("Price");
    QTest::newRow("price too large") << "edtPrice"
                                     << "10995116278" << item << BadField("Price");
    QTest::newRow("item sum") << "edtSumm1"
                              << "" << item << BadField("Summ1");
    QTest::newRow("item tax") << "edtTaxValue"
                              << "1.2.3" << item << BadField("TaxValue");
    QTest::newRow("quantity") << "edtQuantity"
                              << "два" << item << BadField("Quantity");
    QTest::newRow("quantity too long")
        << "edtQuantity" << QString(1025, QLatin1Char('1')) << item
        << QStringLiteral("Некорректное значение в поле \"Количество\"");
    QTest::newRow("with agent") << "edtPrice"
                                << "x"
                                << "btnFNOperationAgent" << BadField("Price");
    QTest::newRow("cash") << "edtCash"
                          << "x" << close << BadField("Summ1");
    QTest::newRow("electronic") << "edtElectronic"
                                << "x" << close << BadField("Summ2");
    QTest::newRow("counter-provision") << "edtProvision"
                                       << "x" << close << BadField("Summ16");
    QTest::newRow("tax 7") << "edtTaxValue7"
                           << "x" << close << BadField("TaxValue7");
    QTest::newRow("rounding") << "edtRoundingSumm"
                              << "0,5" << close << BadField("RoundingSumm");
    QTest::newRow("cash-in") << "edtCash"
                             << "x"
                             << "btnCashIncome" << BadField("Summ1");
    QTest::newRow("cash-out too long")
        << "edtCash" << QString(1025, QLatin1Char('1')) << "btnCashOutcome"
        << QStringLiteral("Некорректное значение в поле \"Сумма 1\"");
}

// A refused field stops the button before any property is set.
void TestFNOperation::refusedInput() {
    // The agent page shares the owner, so btnFNOperationAgent gets as far as the price check
    // instead of stopping at "Cannot find Agent page".
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TPages pages;
    TfmFNAgent agent;
    FPage->SetOwner(&pages);
    agent.SetOwner(&pages);
    SetText(*FPage, qPrintable(edit), text);
    Click(*FPage, qPrintable(button));
    QCOMPARE(F.Shown, QStringList{message});
    // An empty log means the check ran before any property was set, and the button is enabled
    // again afterwards.
    QCOMPARE(F.Fake->Log(), QStringList());
    QVERIFY(Find<QPushButton>(*FPage, qPrintable(button))->isEnabled());
}

// A nonzero answer from FNOperation is not turned into a message by the page; the only thing it
// does is make the call.
void TestFNOperation::failedItemIsLeftToThePanel() {
    F.Fake->Answer(MethodId::FNOperation, 0x7E);
    Click(*FPage, "btnFNOperation");
    QCOMPARE(F.Shown, QStringList());
    QCOMPARE(F.Fake->Calls(), QStringList{"FNOperation"});
}

// Without the dialog, Summ3..13 are written as zero; Summ14..16 come from prepayment, credit and
// counter-provision. "ПСН" gives TaxType=32. The answer's raw 95000 with PointPosition set is
// shown as 9.50, so the raw value carries four decimals. The fiscal sign 4000000000 is above the
// signed 32-bit range and must appear unsigned. The "old" text is replaced.
void TestFNOperation::closeCheck() {
    SetText(*FPage, "edtCloseText", QStringLiteral("Спасибо"));
    SetText(*FPage, "edtCash", QStringLiteral("1000"));
    SetText(*FPage, "edtElectronic", QStringLiteral("1,5"));
    SetText(*FPage, "edtPrepayment", QStringLiteral("2"));
    SetText(*FPage, "edtCredit", QStringLiteral("3"));
    SetText(*FPage, "edtProvision", QStringLiteral("4"));
    for (int i = 1; i <= 10; ++i)
        SetText(*FPage, qPrintable(QStringLiteral("edtTaxValue%1").arg(i)),
                QString::number(i * 10));
    Find<QCheckBox>(*FPage, "chbAddTaxesEnabled")->click();
    SetText(*FPage, "edtRoundingSumm", QStringLiteral(" 99 "));
    Choose(*FPage, "cbTaxType", "ПСН");
    Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("old"));
    F.Fake->Preset(PropertyId::PointPosition, true);
    F.Fake->Answer(MethodId::FNCloseCheckEx, 0,
                   {{PropertyId::Change, QVariant::fromValue(Currency::FromRaw(95000))},
                    {PropertyId::DocumentNumber, 17},
                    {PropertyId::FiscalSign, quint32(4000000000u)}});
    Click(*FPage, "btnFNCloseCheckEx");
    QStringList expected{"Set Summ1=1000.0000", "Set Summ2=1.5000"};
    for (int n = 3; n <= 13; ++n)
        expected << QStringLiteral("Set Summ%1=0.0000").arg(n);
    expected << "Set Summ14=2.0000"
             << "Set Summ15=3.0000"
             << "Set Summ16=4.0000";
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("Set TaxValue%1=%2.0000").arg(i).arg(i * 10);
    expected << "Set AddTaxesEnabled=1"
             << "Set RoundingSumm=99"
             << "Set TaxType=32"
             << "Set StringForPrinting=Спасибо"
             << "Call FNCloseCheckEx";
    QCOMPARE(F.Fake->Log(), expected);
    QCOMPARE(MemoLines(*FPage, "memResult"),
             QStringList({"Сдача: 9" + QLocale::system().decimalPoint() + "50", "№ ФД : 17",
                          "ФП   : 4000000000"}));
}

// Even a refused close empties memResult ("old" is gone) and writes no result and no message.
void TestFNOperation::failedCloseWritesNothing() {
    Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("old"));
    F.Fake->Answer(MethodId::FNCloseCheckEx, 0x45);
    Click(*FPage, "btnFNCloseCheckEx");
    QCOMPARE(MemoLines(*FPage, "memResult"), QStringList());
    QCOMPARE(F.Shown, QStringList());
}

// The button opens the application's one dialog; the sums it accepted go
// into the next close as Summ3 ... Summ13.
void TestFNOperation::extraPaymentsFromTheDialog() {
    QWidget mainWindow;
    CreateExPaymentsDialog(&mainWindow);
    TfmExPayments* dialog = ExPaymentsDialog();
    QVERIFY(dialog);
    TNotifierLog notifier;
    // Runs while the dialog is modal: it fills Summ3..13 with "n,5" and accepts, so the close
    // writes "Set Summ3=3.5000" and onwards.
    TModalAnswer answer([&](QWidget* modal) {
        QCOMPARE(modal, dialog);
        for (int n = 3; n <= 13; ++n)
            dialog->SummEdit(n)->setText(QString::number(n) + QStringLiteral(",5"));
        dialog->btnOKClick();
    });
    Click(*FPage, "btnExPayments");
    QCOMPARE(answer.Count, 1);
    // Opening a dialog is no driver call.
    QCOMPARE(notifier.Changes, QList<bool>());
    Click(*FPage, "btnFNCloseCheckEx");
    const QStringList log = F.Fake->Log();
    QStringList expected;
    for (int n = 3; n <= 13; ++n)
        expected << QStringLiteral("Set Summ%1=%1.5000").arg(n);
    // Summ1 and Summ2 come first in the close's log, so the dialog's sums start at index 2.
    QCOMPARE(log.mid(2, 11), expected);
}

// Raw 12345678 is 1234.5678: with PointPosition it is shown as 1234 and 57 after the separator,
// two decimals; without it only the whole part, 1234, not rounded up to 1235. A refused call adds
// no line.
void TestFNOperation::subTotal_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("point");
    QTest::addColumn<QStringList>("lines");
    const QString sep = QLocale::system().decimalPoint();
    QTest::newRow("two decimals") << 0 << true << QStringList{"Подытог чека: 1234" + sep + "57"};
    QTest::newRow("whole part") << 0 << false << QStringList{"Подытог чека: 1234"};
    QTest::newRow("refused") << 0x4A << true << QStringList{};
}

void TestFNOperation::subTotal() {
    QFETCH(int, code);
    QFETCH(bool, point);
    QFETCH(QStringList, lines);
    F.Fake->Preset(PropertyId::PointPosition, point);
    F.Fake->Answer(MethodId::CheckSubTotal, code,
                   {{PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(12345678))}});
    Click(*FPage, "btnCheckSubTotal");
    QCOMPARE(MemoLines(*FPage, "memResult"), lines);
    // The subtotal sets no property before its call.
    QCOMPARE(F.Fake->Calls(), QStringList{"CheckSubTotal"});
}

void TestFNOperation::nonClearableSumms_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("shown");
    QTest::newRow("answered") << 0 << true;
    // The properties still hold older values: they are not shown as sums.
    QTest::newRow("refused") << 2 << false;
}

// Raw values carry four decimals and are shown without trailing zeros: 12345000 is 1234.5, 10001
// is 1.0001, 0 is 0, -25000 is -2.5. In both rows "old" is cleared first.
void TestFNOperation::nonClearableSumms() {
    QFETCH(int, code);
    QFETCH(bool, shown);
    const QString sep = QLocale::system().decimalPoint();
    Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("old"));
    F.Fake->Answer(MethodId::FNGetNonClearableSumm, code,
                   {{PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(12345000))},
                    {PropertyId::Summ2, QVariant::fromValue(Currency::FromRaw(10001))},
                    {PropertyId::Summ3, QVariant::fromValue(Currency::FromRaw(0))},
                    {PropertyId::Summ4, QVariant::fromValue(Currency::FromRaw(-25000))}});
    Click(*FPage, "btnFNGetNonClearableSumm");
    QCOMPARE(MemoLines(*FPage, "memResult"),
             shown ? QStringList({"Сумма 1: 1234" + sep + "5", "Сумма 2: 1" + sep + "0001",
                                  "Сумма 3: 0", "Сумма 4: -2" + sep + "5"})
                   : QStringList());
}

void TestFNOperation::cashInOut_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("method");
    QTest::newRow("in") << "btnCashIncome"
                        << "CashIncome";
    QTest::newRow("out") << "btnCashOutcome"
                         << "CashOutcome";
}

// "1 500,257" is rounded to Summ1=1500.2600. Even with the nonzero answer 0x50, memResult keeps
// its text and no message is shown.
void TestFNOperation::cashInOut() {
    QFETCH(QString, button);
    QFETCH(QString, method);
    Find<QPlainTextEdit>(*FPage, "memResult")->setPlainText(QStringLiteral("kept"));
    SetText(*FPage, "edtCash", QStringLiteral("1 500,257"));
    // MethodByName turns the row's method name into the id the fake answers by.
    F.Fake->Answer(Ledgra::MethodByName(method)->id, 0x50);
    Click(*FPage, qPrintable(button));
    QCOMPARE(F.Fake->Log(), QStringList({"Set Summ1=1500.2600", "Call " + method}));
    QCOMPARE(MemoLines(*FPage, "memResult"), QStringList{"kept"});
    QCOMPARE(F.Shown, QStringList());
}

void TestFNOperation::adminCancel_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("done") << 0;
    QTest::newRow("refused") << 0x4C;
}

// OperationBlockFirstString is set to 0 after the call whether it succeeded or was refused.
void TestFNOperation::adminCancel() {
    QFETCH(int, code);
    F.Fake->Answer(MethodId::SysAdminCancelCheck, code);
    Click(*FPage, "btnSysAdminCancelCheck");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Call SysAdminCancelCheck", "Set OperationBlockFirstString=0"}));
}

// Both pages share one owner, which is how the operation page finds the agent page. chbAgentSign6
// gives the sign 64. The item goes first, then the sign (1222), the agent structure (1223), the
// INN (1226) and the supplier structure (1224).
void TestFNOperation::itemWithAgent() {
    TPages pages;
    TfmFNAgent agent;
    FPage->SetOwner(&pages);
    agent.SetOwner(&pages);
    Find<QCheckBox>(agent, "chbAgentSign6")->click();
    Find<QLineEdit>(agent, "edtTransferOperatorPhone")->setText(QStringLiteral("+7901,+7902"));
    Find<QLineEdit>(agent, "edtSupplierINN")->setText(QStringLiteral("500100732259"));
    Find<QLineEdit>(agent, "edtSupplierPhone")->setText(QStringLiteral("+7905"));
    Find<QLineEdit>(agent, "edtSupplierName")->setText(QStringLiteral("Поставщик"));
    TNotifierLog notifier;
    Click(*FPage, "btnFNOperationAgent");
    QCOMPARE(F.Shown, QStringList());
    QCOMPARE(TagCalls(*F.Fake),
             QStringList({"FNOperation", "FNSendTagOperation 1222 0 64", "FNBeginSTLVTag 1223",
                          "FNAddTag 1075 7 +7901", "FNAddTag 1075 7 +7902",
                          "FNSendSTLVTagOperation 1223", "FNSendTagOperation 1226 7 500100732259",
                          "FNBeginSTLVTag 1224", "FNAddTag 1171 7 +7905",
                          "FNAddTag 1225 7 Поставщик", "FNSendSTLVTagOperation 1224"}));
    // One handler: the agent page's operations run inside the item button's.
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

// A refusal ends the sequence where it happens: a refused item sends no agent tag, a refused sign
// sends no structure.
void TestFNOperation::itemWithAgentStopsAtRefusal_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("item refused") << "FNOperation" << QStringList{"FNOperation"};
    QTest::newRow("agent sign refused")
        << "FNSendTagOperation" << QStringList{"FNOperation", "FNSendTagOperation"};
}

void TestFNOperation::itemWithAgentStopsAtRefusal() {
    QFETCH(QString, method);
    QFETCH(QStringList, calls);
    TPages pages;
    TfmFNAgent agent;
    FPage->SetOwner(&pages);
    agent.SetOwner(&pages);
    F.Fake->Answer(Ledgra::MethodByName(method)->id, 0x7E);
    Click(*FPage, "btnFNOperationAgent");
    QCOMPARE(F.Fake->Calls(), calls);
    QCOMPARE(F.Shown, QStringList());
}

// The page is looked up before the item is sent: no item reaches the
// receipt without its agent attributes.
void TestFNOperation::itemWithoutAgentPage() {
    TPages pages;
    FPage->SetOwner(&pages);
    // An owner with no agent page gives the message and leaves the driver log empty.
    Click(*FPage, "btnFNOperationAgent");
    QCOMPARE(F.Shown, QStringList{"Cannot find Agent page"});
    QCOMPARE(F.Fake->Log(), QStringList());
    // With no owner at all, the lookup fails the same way.
    FPage->SetOwner(nullptr);
    F.Shown.clear();
    Click(*FPage, "btnFNOperationAgent");
    QCOMPARE(F.Shown, QStringList{"Cannot find Agent page"});
}

QTEST_MAIN(TestFNOperation)
#include "tst_fnoperation.moc"
