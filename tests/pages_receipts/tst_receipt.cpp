// The page "Регистрация (устаревш.)" against a scripted driver: what each
// operation sends and in which order, the closes and their result fields,
// input refused before anything is set, and the caption switch.

#include "pages/receipts/fmuExPayments2.h"
#include "pages/receipts/fmuReceipt.h"
#include "shell/untSettings.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
const char kFakeClass[] = "{TEST-FAKE-LEGACY-RECEIPT}";

// Converts UTF-8 literals into a QStringList, so expected log lines with Cyrillic text compare
// equal to the QStrings the page produces.
QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList r;
    for (const char* l : lines)
        r << QString::fromUtf8(l);
    return r;
}

// The log of the item fields with the page's defaults, Connect and the name.
QStringList DefaultItemParams() {
    // The order is part of the expectation, because the whole log is compared with QCOMPARE.
    // Connect comes after the numeric fields and before the name. The defaults are price 100,
    // quantity 1, department 1, no tax groups, and ware code 1 with its use switched off.
    return Lines({"Set Summ1=0.0000", "Set Price=100.0000", "Set Quantity=1", "Set Department=1",
                  "Set Tax1=0", "Set Tax2=0", "Set Tax3=0", "Set Tax4=0", "Set UseWareCode=0",
                  "Set WareCode=1", "Call Connect", "Set StringForPrinting=Булка"});
}
} // namespace

// init and cleanup give every test slot a new page, a freshly initialised fake and an empty
// settings directory. No test sees what an earlier one clicked or saved.
class TestReceipt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registration runs once for the whole run. Init and Cleanup then run around each test.
    void initTestCase() { F.Register(); }
    void init() {
        // Settings go to a new temporary directory each time. Values written by one test, such as
        // the dialog sums in extendedClose, are gone in the next.
        FConfig = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig->path());
        // The fake is initialised before the page is built. cleanup takes things down in the
        // reverse order: page, then fake, then settings directory.
        F.Init();
        FPage = std::make_unique<TfmReceipt>();
    }
    void cleanup() {
        // The page goes first, so its destructor still runs while the fake and the settings
        // directory exist.
        FPage.reset();
        F.Cleanup();
        FConfig.reset();
    }

    void combos() {
        auto* type = Find<QComboBox>(*FPage, "cbCheckType");
        auto* operation = Find<QComboBox>(*FPage, "cbOperationType");
        QCOMPARE(type->count(), 4);
        QCOMPARE(operation->count(), 8);
        // The operation combo stores codes as item data, not as indexes: 0 to 3, then 16 to 19.
        // Selecting index 6 therefore sends 18, as openCheckAndExcisableSendCodes checks.
        const QList<int> codes{0, 1, 2, 3, 16, 17, 18, 19};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(operation->itemData(i).toInt(), codes[i]);
        QCOMPARE(operation->itemText(7), QStringLiteral("Сторно возврата покупки"));
        QCOMPARE(type->itemText(3), QStringLiteral("Возврат покупки"));
        QCOMPARE(Find<QComboBox>(*FPage, "cbTax1")->itemText(6), QStringLiteral("6 группа"));
    }

    void numberFollowsItsKind() {
        auto* kind = Find<QComboBox>(*FPage, "cbNumberType");
        auto* number = Find<QSpinBox>(*FPage, "seNumber");
        QCOMPARE(kind->currentText(), QStringLiteral("без номера"));
        QVERIFY(!number->isEnabled());
        // Only indexes 0 and 2 are tried: 0 disables the number and 2 enables it.
        kind->setCurrentIndex(2);
        QVERIFY(number->isEnabled());
        kind->setCurrentIndex(0);
        QVERIFY(!number->isEnabled());
    }

    // Every item operation sends the item's fields, Connect and the name
    // first, then its own method.
    void itemOperations_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        for (const char* m : {"Sale", "SaleEx", "Buy", "ReturnSale", "ReturnBuy", "Storno",
                              "Charge", "StornoCharge", "Discount", "StornoDiscount"})
            QTest::newRow(m) << QStringLiteral("btn%1").arg(QLatin1String(m))
                             << QString::fromLatin1(m);
    }
    void itemOperations() {
        QFETCH(QString, button);
        QFETCH(QString, method);
        // Each row's button object name is "btn" followed by the method name, for example
        // btnStornoDiscount for StornoDiscount.
        Click(*FPage, button.toLatin1().constData());
        QCOMPARE(F.Fake->Log(), DefaultItemParams() << QStringLiteral("Call ") + method);
    }

    void itemFieldsAsTyped() {
        // "1 000,555" shows the parse drops the space grouping, takes the comma as decimal point
        // and rounds to two places. The result is 1000.56, sent as 1000.5600.
        Find<QLineEdit>(*FPage, "edtSumm1")->setText(QStringLiteral("1 000,555"));
        Find<QLineEdit>(*FPage, "edtPrice")->setText(QStringLiteral("12.34"));
        // Quantity is sent as typed ("0.5"), not in the four-decimal form of the sums and price.
        Find<QLineEdit>(*FPage, "edtQuantity")->setText(QStringLiteral("0.5"));
        Find<QSpinBox>(*FPage, "seDepartment")->setValue(7);
        // The tax combo index is sent directly: index 3 gives Tax2=3.
        Find<QComboBox>(*FPage, "cbTax2")->setCurrentIndex(3);
        Find<QCheckBox>(*FPage, "chbUseWareCode")->setChecked(true);
        Find<QSpinBox>(*FPage, "seWareCode")->setValue(42);
        Find<QLineEdit>(*FPage, "edtName")->setText(QStringLiteral("Батон"));
        Click(*FPage, "btnSale");
        QCOMPARE(F.Fake->Log(),
                 Lines({"Set Summ1=1000.5600", "Set Price=12.3400", "Set Quantity=0.5",
                        "Set Department=7", "Set Tax1=0", "Set Tax2=3", "Set Tax3=0", "Set Tax4=0",
                        "Set UseWareCode=1", "Set WareCode=42", "Call Connect",
                        "Set StringForPrinting=Батон", "Call Sale"}));
    }

    // A field that does not parse is named in the message
    // and nothing at all reaches the driver.
    void badInput_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // (The length checks of these fields never fire: the fields take
        // fewer characters.)
        const auto row = [](const char* name, const char* field, const char* text,
                            const char* button, const char* fieldName) {
            QTest::newRow(name) << QString::fromUtf8(field) << QString::fromUtf8(text)
                                << QString::fromUtf8(button)
                                << QStringLiteral("Некорректное значение в поле\n\"%1\"")
                                       .arg(QString::fromUtf8(fieldName));
        };
        row("sale: sum", "edtSumm1", "1x", "btnSale", "Summ1");
        // An empty field is refused like any other bad text; it is not taken as zero.
        row("sale: price", "edtPrice", "", "btnStorno", "Price");
        row("sale: quantity", "edtQuantity", "много", "btnBuy", "Количество");
        row("cash outcome: sum", "edtSumm1", ",", "btnCashOutcome", "Summ1");
        row("close: discount", "edtDiscountOnCheck", "5%", "btnCloseCheck", "Скидка на чек");
        row("close: sum 4", "edtSumm4", "abc", "btnCloseCheckWithKPK", "Summ4");
        row("extended close: sum 2", "edtSumm2", "2..0", "btnCloseCheckEx", "Summ2");
        row("close BY: discount value", "edtDiscountValue", "x", "btnCloseCheckBel",
            "DiscountValue");
        // Eleven digits with no separator are refused as well, even though each character is a
        // digit.
        row("close BY: charge value", "edtChargeValue", "99999999999", "btnCloseCheckBel",
            "ChargeValue");
        row("excisable: price", "edtPrice", "-", "btnExcisableOperation", "Price");
    }
    void badInput() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        // The text is set before the notifier exists, so only changes caused by the click are
        // counted.
        Find<QLineEdit>(*FPage, field.toLatin1().constData())->setText(text);
        TNotifierLog notifier;
        Click(*FPage, button.toLatin1().constData());
        // Exactly one message is shown for the whole click, naming only the first bad field.
        QCOMPARE(F.Shown, QStringList{message});
        QCOMPARE(F.Fake->Log(), QStringList());
        // The buttons came back.
        QCOMPARE(notifier.Changes.size(), 2);
        QVERIFY(Find<QPushButton>(*FPage, button.toLatin1().constData())->isEnabled());
    }

    void subtotal() {
        auto* edit = Find<QLineEdit>(*FPage, "edtSubTotal");
        // Answer gives the result code and the properties for the next CheckSubTotal. The second
        // click sets its own answer.
        F.Fake->Answer(MethodId::CheckSubTotal, 0, {{PropertyId::Summ1, 123.45}});
        Click(*FPage, "btnCheckSubTotal");
        // 123.45 is shown without its fractional part.
        QCOMPARE(edit->text(), QStringLiteral("123"));
        F.Fake->Answer(MethodId::CheckSubTotal, 88);
        Click(*FPage, "btnCheckSubTotal");
        // The failing call (code 88) empties the field instead of leaving 123 in it.
        QCOMPARE(edit->text(), QString());
        // Calls() lists only the method calls, without Set lines, so this checks that each click
        // reaches the driver once.
        QCOMPARE(F.Fake->Calls(), QStringList({"CheckSubTotal", "CheckSubTotal"}));
    }

    void cashOperations_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::newRow("Внесение") << "btnCashIncome"
                                  << "CashIncome";
        QTest::newRow("Выплата") << "btnCashOutcome"
                                 << "CashOutcome";
    }
    void cashOperations() {
        QFETCH(QString, button);
        QFETCH(QString, method);
        // "50,5" is sent as Summ1=50.5000: a comma is accepted as the decimal point here too.
        Find<QLineEdit>(*FPage, "edtSumm1")->setText(QStringLiteral("50,5"));
        Click(*FPage, button.toLatin1().constData());
        QCOMPARE(F.Fake->Log(), QStringList({"Set Summ1=50.5000", "Call " + method}));
    }

    void openCheckAndExcisableSendCodes() {
        Find<QComboBox>(*FPage, "cbCheckType")->setCurrentIndex(3);
        Click(*FPage, "btnOpenCheck");
        // The check type goes by combo index: index 3 sends CheckType=3.
        QCOMPARE(F.Fake->Log(), QStringList({"Set CheckType=3", "Call OpenCheck"}));
        F.Fake->ClearLog();
        Find<QComboBox>(*FPage, "cbOperationType")->setCurrentIndex(6);
        Find<QSpinBox>(*FPage, "seExciseCode")->setValue(4);
        Find<QComboBox>(*FPage, "cbTax4")->setCurrentIndex(1);
        Find<QLineEdit>(*FPage, "edtBarCode")->setText(QStringLiteral("4600000000000"));
        Click(*FPage, "btnExcisableOperation");
        // Unlike the item operations, there is no Connect here. Price and text are the page
        // defaults, and the text comes from the "Строка для печати" default, not the item's name
        // field.
        QCOMPARE(F.Fake->Log(),
                 Lines({"Set OperationType=18", "Set ExciseCode=4", "Set Department=1",
                        "Set Price=100.0000", "Set Tax1=0", "Set Tax2=0", "Set Tax3=0",
                        "Set Tax4=1", "Set StringForPrinting=Строка для печати",
                        "Set BarCode=4600000000000", "Call ExcisableOperation"}));
    }

    // The block's first line is reset also when the cancel fails.
    void cancels_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("code");
        QTest::newRow("admin cancel") << "btnSysAdminCancelCheck"
                                      << "SysAdminCancelCheck" << 0;
        QTest::newRow("admin cancel fails") << "btnSysAdminCancelCheck"
                                            << "SysAdminCancelCheck" << 0x4A;
        QTest::newRow("annul fails") << "btnCancelCheck"
                                     << "CancelCheck" << 0x4A;
    }
    void cancels() {
        QFETCH(QString, button);
        QFETCH(QString, method);
        QFETCH(int, code);
        // MethodByName turns the row's method name into the id Answer needs.
        F.Fake->Answer(Ledgra::MethodByName(method)->id, code);
        Click(*FPage, button.toLatin1().constData());
        // OperationBlockFirstString=0 follows the call whether it returned 0 or 0x4A. For
        // CancelCheck, only the failing case is tried.
        QCOMPARE(F.Fake->Log(), QStringList({"Call " + method, "Set OperationBlockFirstString=0"}));
    }

    void plainButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::newRow("copy") << "btnRepeatDocument"
                              << "RepeatDocument";
        QTest::newRow("beep") << "btnBeep"
                              << "Beep";
        QTest::newRow("continue") << "btnContinuePrint"
                                  << "ContinuePrint";
    }
    void plainButtons() {
        QFETCH(QString, button);
        QFETCH(QString, method);
        Click(*FPage, button.toLatin1().constData());
        QCOMPARE(F.Fake->Log(), QStringList{"Call " + method});
    }

    // The closes: what each sends, and its result fields: filled on success,
    // emptied on failure so no stale value stays.
    void closes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("kpk");
        // Summ4 typed as "2,5" becomes 2.5000, and cbTax1 index 2 gives Tax1=2. Summ2 and Summ3
        // keep their zero defaults.
        const QStringList common =
            Lines({"Set Summ1=10.0000", "Set Summ2=0.0000", "Set Summ3=0.0000", "Set Summ4=2.5000",
                   "Set Tax1=2", "Set Tax2=0", "Set Tax3=0", "Set Tax4=0"});
        // DiscountOnCheck goes out as typed ("1.5"), not in four-decimal form. The printed text
        // comes from edtString.
        const QStringList tail =
            Lines({"Set DiscountOnCheck=1.5", "Set StringForPrinting=Спасибо"});
        // On success, Change 7.9 shows as "7". The plain close leaves edtKPK at "old", so it does
        // not touch that field.
        QTest::newRow("close") << "btnCloseCheck" << 0
                               << common + tail + QStringList{"Call CloseCheck"} << "7"
                               << "old";
        // A failing plain close empties edtChange but still leaves edtKPK alone.
        QTest::newRow("close fails")
            << "btnCloseCheck" << 0x45 << common + tail + QStringList{"Call CloseCheck"} << ""
            << "old";
        QTest::newRow("close with KPK")
            << "btnCloseCheckWithKPK" << 0 << common + tail + QStringList{"Call CloseCheckWithKPK"}
            << "7"
            << "KPK 12345";
        // A failing close with KPK empties both result fields.
        QTest::newRow("close with KPK fails")
            << "btnCloseCheckWithKPK" << 0x45
            << common + tail + QStringList{"Call CloseCheckWithKPK"} << ""
            << "";
        // Neither the taxes nor the text.
        QTest::newRow("close BY") << "btnCloseCheckBel" << 0
                                  << Lines({"Set Summ1=10.0000", "Set Summ2=0.0000",
                                            "Set Summ3=0.0000", "Set Summ4=2.5000",
                                            "Set DiscountValue=1.0000", "Set ChargeValue=0.5000",
                                            "Set DiscountOnCheck=1.5", "Call CloseCheckBel"})
                                  << "7"
                                  << "old";
    }
    void closes() {
        QFETCH(QString, button);
        QFETCH(int, code);
        QFETCH(QStringList, log);
        QFETCH(QString, change);
        QFETCH(QString, kpk);
        Find<QLineEdit>(*FPage, "edtSumm1")->setText(QStringLiteral("10"));
        Find<QLineEdit>(*FPage, "edtSumm4")->setText(QStringLiteral("2,5"));
        Find<QComboBox>(*FPage, "cbTax1")->setCurrentIndex(2);
        Find<QLineEdit>(*FPage, "edtDiscountOnCheck")->setText(QStringLiteral("1.5"));
        Find<QLineEdit>(*FPage, "edtString")->setText(QStringLiteral("Спасибо"));
        Find<QLineEdit>(*FPage, "edtDiscountValue")->setText(QStringLiteral("1"));
        Find<QLineEdit>(*FPage, "edtChargeValue")->setText(QStringLiteral("0.5"));
        Find<QLineEdit>(*FPage, "edtChange")->setText(QStringLiteral("old"));
        Find<QLineEdit>(*FPage, "edtKPK")->setText(QStringLiteral("old"));
        // mid(5) strips the "Call " prefix from the last expected line, giving the method that
        // should get the answer. Each row supplies both result properties, so the row alone
        // decides which fields get filled.
        F.Fake->DefaultAnswer(Ledgra::MethodByName(log.last().mid(5))->id, code,
                              {{PropertyId::Change, 7.9}, {PropertyId::KPKStr, "KPK 12345"}});
        Click(*FPage, button.toLatin1().constData());
        QCOMPARE(F.Fake->Log(), log);
        QCOMPARE(Find<QLineEdit>(*FPage, "edtChange")->text(), change);
        QCOMPARE(Find<QLineEdit>(*FPage, "edtKPK")->text(), kpk);
    }

    // The extended close sends the sums 5 to 16 the dialog holds.
    void extendedClose() {
        {
            // The braces end key's lifetime before the dialog is created and reads these keys.
            // Keys are named after the dialog and its field ("fmExPayments2.edtSumm5").
            auto key = OpenSettings();
            key->setValue(QStringLiteral("fmExPayments2.edtSumm5"), QStringLiteral("1,5"));
            key->setValue(QStringLiteral("fmExPayments2.edtSumm16"), QStringLiteral("16"));
        }
        // The dialog is created with the page as parent and loads sums 5 to 16 from the settings
        // just written. "1,5" becomes Summ5=1.5000, and the unset sums 6 to 15 are zero.
        CreateExPayments2Dialog(FPage.get());
        Find<QLineEdit>(*FPage, "edtSumm2")->setText(QStringLiteral("3"));
        F.Fake->Answer(MethodId::CloseCheckEx, 0, {{PropertyId::Change, 1}});
        Click(*FPage, "btnCloseCheckEx");
        QStringList expected = Lines({"Set Summ1=0.0000", "Set Summ2=3.0000", "Set Summ3=0.0000",
                                      "Set Summ4=0.0000", "Set Summ5=1.5000"});
        for (int n = 6; n <= 15; ++n)
            expected << QStringLiteral("Set Summ%1=0.0000").arg(n);
        // With nothing typed, DiscountOnCheck is sent as "0" and the text is the edtString
        // default.
        expected << Lines({"Set Summ16=16.0000", "Set Tax1=0", "Set Tax2=0", "Set Tax3=0",
                           "Set Tax4=0", "Set DiscountOnCheck=0",
                           "Set StringForPrinting=Строка для печати", "Call CloseCheckEx"});
        QCOMPARE(F.Fake->Log(), expected);
        // Change 1 from the answer shows as "1".
        QCOMPARE(Find<QLineEdit>(*FPage, "edtChange")->text(), QStringLiteral("1"));
        // ExPayments2Dialog() returns the dialog created above. Deleting it ends it with this test
        // instead of leaving it for later ones.
        delete ExPayments2Dialog();
    }

    // Model parameter 31 of value 3 names four operations differently; the
    // operations stay. Asked only of a driver that exists and a known model.
    void captions_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("storno");
        // Model index 5 counts as a known model and 0 does not. Code 0x37 stands for a failed
        // parameter read, which leaves every caption as it was ("was").
        QTest::newRow("wording 3") << true << 5 << 0 << 3 << true << "Коррекция";
        QTest::newRow("other wording") << true << 5 << 0 << 1 << true << "Сторно";
        QTest::newRow("parameter not read") << true << 5 << 0x37 << 3 << true << "was";
        QTest::newRow("model 0") << true << 0 << 0 << 3 << false << "was";
        QTest::newRow("no driver object") << false << 5 << 0 << 3 << false << "was";
    }
    void captions() {
        QFETCH(bool, exists);
        QFETCH(int, modelIndex);
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(bool, asked);
        QFETCH(QString, storno);
        // Driver() is called only for rows where the driver object should exist. The "no driver
        // object" row skips it, and no parameter is asked.
        if (exists)
            Driver();
        // Preset leaves no trace in the log: the rows that are not asked expect an empty log.
        F.Fake->Preset(PropertyId::ModelIndex, modelIndex);
        F.Fake->Answer(MethodId::ReadModelParamValue, code, {{PropertyId::ModelParamValue, value}});
        // Each caption is overwritten first, so "was" afterwards proves the page did not set it.
        for (const char* b :
             {"btnStorno", "btnStornoCharge", "btnStornoDiscount", "btnCancelCheck"})
            Find<QPushButton>(*FPage, b)->setText(QStringLiteral("was"));
        // UpdatePage is what asks for parameter 31 and sets the captions; nothing is read before
        // this call.
        FPage->UpdatePage();
        QCOMPARE(F.Fake->Log(),
                 asked ? QStringList({"Set ModelParamNumber=31", "Call ReadModelParamValue"})
                       : QStringList());
        QCOMPARE(Find<QPushButton>(*FPage, "btnStorno")->text(), storno);
        const bool correction = storno == QStringLiteral("Коррекция");
        const bool usual = storno == QStringLiteral("Сторно");
        QCOMPARE(Find<QPushButton>(*FPage, "btnCancelCheck")->text(),
                 correction ? QStringLiteral("Отменить чек")
                 : usual    ? QStringLiteral("Аннулировать")
                            : QStringLiteral("was"));
        QCOMPARE(Find<QPushButton>(*FPage, "btnStornoDiscount")->text(),
                 correction ? QStringLiteral("Коррекция скидки")
                 : usual    ? QStringLiteral("Сторно скидки")
                            : QStringLiteral("was"));
        // The operation behind the button stays.
        F.Fake->ClearLog();
        // Whatever the caption says, the button still calls Storno.
        Click(*FPage, "btnStorno");
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("Storno"));
    }

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TfmReceipt> FPage;
};

// QTEST_MAIN supplies main, creating the application and running each private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
