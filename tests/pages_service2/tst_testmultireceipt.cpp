// The load test page against a scripted driver: the calls of one receipt,
// the shifts and their reports, the document numbers it follows, the stop
// button, the bounded busy retry, the refused step that ends a run, the
// enablement of the controls and an unreadable price.

#include "pages/service2/fmuTestMultiReceipt.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace {
// Drives the multi-receipt load test page through a scripted fake driver and checks the driver
// calls and property writes it produces. Each test sets the page's controls, clicks btnStart and
// then reads the fake's Calls and Log, so a whole run finishes inside that click. init gives every
// test a fresh page whose random draws are fixed and whose busy-retry pauses only advance the
// virtual clock FNow. The answers each test scripts on the fake decide which branch of the run is
// taken.
const char kFakeClass[] = "{TEST-FAKE-MULTI-RECEIPT}";

// The integer draw ignores its argument and gives 0, and the real draw gives 0.0, so every run of
// the page makes the same choices and the expected logs stay fixed.
TTestRandom Fixed() {
    return {[](int) { return 0; }, [] { return 0.0; }};
}

// Log entries read "Set Name=value", so the value starts after "Set ", the name and "=", hence
// size + 5: for "Set Price=100.0000" and "Price" (5 chars) mid(10) gives "100.0000". Values keep
// log order and repeats.
QStringList Values(const QStringList& log, const QString& property) {
    QStringList v;
    for (const QString& e : log)
        if (e.startsWith("Set " + property + "="))
            v << e.mid(property.size() + 5);
    return v;
}
} // namespace

class TestTestMultiReceipt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    // Retry clock and wait are bound to FNow, so a pause costs no real time and a test can read
    // the total waited. Every CheckSubTotal succeeds with a Summ1 value unless a test scripts
    // otherwise.
    void init() {
        F.Init();
        FPage = std::make_unique<TfmTestMultiReceipt>();
        FPage->MakeRandom = Fixed;
        FNow = 0;
        FPage->BusyRetry().clock = [this] { return FNow; };
        FPage->BusyRetry().wait = [this](int ms) { FNow += ms; };
        F.Fake->DefaultAnswer(
            MethodId::CheckSubTotal, 0,
            {{PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(1000000))}});
    }
    void cleanup() {
        // The page goes before the fake is cleaned up, so nothing the page does on destruction
        // meets a torn-down driver.
        FPage.reset();
        F.Cleanup();
    }

    void oneReceipt() {
        Find<QComboBox>(*FPage, "cbReceiptType")->setCurrentIndex(2); // расход
        Find<QComboBox>(*FPage, "cbPaymentType")->setCurrentIndex(1);
        Find<QComboBox>(*FPage, "cbSNO")->setCurrentIndex(3);
        Find<QSpinBox>(*FPage, "seOperationCount")->setValue(3);
        Click(*FPage, "btnStart");
        const QStringList calls = F.Fake->Calls();
        // Three items give three FNOperation calls; the subtotal is read before the close, and
        // printing is waited for once before opening and twice after closing, all inside LockPort
        // and UnlockPort.
        QCOMPARE(calls, QStringList({"LockPort", "GetECRStatus", "WaitForPrinting", "OpenCheck",
                                     "FNOperation", "FNOperation", "FNOperation", "CheckSubTotal",
                                     "FNCloseCheckEx", "WaitForPrinting", "WaitForPrinting",
                                     "UnlockPort"}));
        const QStringList log = F.Fake->Log();
        // Opened as the legacy type 1, the items carry the type 3.
        QCOMPARE(Values(log, "CheckType"), QStringList({"1", "3", "3", "3"}));
        QCOMPARE(Values(log, "StringForPrinting"),
                 QStringList({"1 Товар", "2 Товар", "3 Товар", "Чек #1 "}));
        // One price per item, each 100.0000.
        QCOMPARE(Values(log, "Price"), QStringList(3, "100.0000"));
        // With cbPaymentType at index 1 the total is written to Summ2, and the last Summ1 write is
        // zero.
        QCOMPARE(Values(log, "Summ2").last(), QStringLiteral("100.0000"));
        QCOMPARE(Values(log, "Summ1").last(), QStringLiteral("0.0000"));
        // The cbSNO choice is written once, as TaxType 8.
        QCOMPARE(Values(log, "TaxType"), QStringList({"8"}));
        QCOMPARE(Find<QLineEdit>(*FPage, "edtReceiptsDone")->text(), QStringLiteral("1"));
        QCOMPARE(Find<QLineEdit>(*FPage, "edtDaysDone")->text(), QStringLiteral("1"));
        QVERIFY(!Find<QLineEdit>(*FPage, "edtElapsed")->text().isEmpty());
        // After the run the controls are back in their idle state: start enabled, stop disabled.
        QVERIFY(Find<QPushButton>(*FPage, "btnStart")->isEnabled());
        QVERIFY(!Find<QPushButton>(*FPage, "btnStop")->isEnabled());
    }

    void openDocumentCancelled() {
        // A status with ECRMode 8 makes the page send SysAdminCancelCheck and wait for printing
        // right after the status query, before anything else.
        F.Fake->Answer(MethodId::GetECRStatus, 0, {{PropertyId::ECRMode, 8}});
        Click(*FPage, "btnStart");
        QCOMPARE(
            F.Fake->Calls().mid(0, 4),
            QStringList({"LockPort", "GetECRStatus", "SysAdminCancelCheck", "WaitForPrinting"}));
    }

    // Two shifts of two receipts with their reports; the page follows the
    // document number: +1 a receipt, +1 a report.
    void shiftsFollowDocuments() {
        Find<QCheckBox>(*FPage, "chbCloseDay")->setChecked(true);
        Find<QSpinBox>(*FPage, "seDayCount")->setValue(2);
        Find<QSpinBox>(*FPage, "seReceiptCount")->setValue(2);
        Find<QCheckBox>(*FPage, "chbQueryDocuments")->setChecked(true);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{PropertyId::DocumentNumber, 40}});
        Click(*FPage, "btnStart");
        const QStringList calls = F.Fake->Calls();
        QCOMPARE(calls.count("OpenCheck"), 4);
        QCOMPARE(calls.count("PrintReportWithCleaning"), 2);
        QCOMPARE(calls.count("FNFindDocument"), 4);
        // Worked from 40: receipts take 41 and 42, the first report takes 43 and is not looked up,
        // then 44 and 45. One FNFindDocument per receipt, four in all.
        QCOMPARE(Values(F.Fake->Log(), "DocumentNumber"), QStringList({"41", "42", "44", "45"}));
        QCOMPARE(FPage->State().DayCount, 2);
        QCOMPARE(FPage->State().RecCount, 4);
    }

    // A register that keeps the shift closed until asked: the page opens it
    // and counts its document.
    void closedShiftIsOpened() {
        Find<QCheckBox>(*FPage, "chbQueryDocuments")->setChecked(true);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{PropertyId::DocumentNumber, 10}});
        // Only the first OpenCheck gets 0x3D; the page then calls OpenSession and opens again.
        F.Fake->Answer(MethodId::OpenCheck, 0x3D);
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->Calls().mid(4, 3), QStringList({"OpenCheck", "OpenSession", "OpenCheck"}));
        // From 10, the opened shift takes 11 and the receipt 12, the only number looked up.
        QCOMPARE(Values(F.Fake->Log(), "DocumentNumber"), QStringList({"12"}));
    }

    // Without "Закрывать смену" one pass and no report, whatever the count.
    void oneShiftWithoutClosing() {
        // The day count 5 is ignored without chbCloseDay: one pass of 3 receipts and no report.
        Find<QSpinBox>(*FPage, "seDayCount")->setValue(5);
        Find<QSpinBox>(*FPage, "seReceiptCount")->setValue(3);
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->CallCount(MethodId::OpenCheck), 3);
        QCOMPARE(F.Fake->CallCount(MethodId::PrintReportWithCleaning), 0);
    }

    void cycledValues() {
        Find<QSpinBox>(*FPage, "seReceiptCount")->setValue(4);
        Find<QComboBox>(*FPage, "cbTax")->setCurrentIndex(1);
        Find<QComboBox>(*FPage, "cbTaxMode")->setCurrentIndex(2);
        Find<QComboBox>(*FPage, "cbDepartmentMode")->setCurrentIndex(2);
        Find<QComboBox>(*FPage, "cbPaymentType")->setCurrentIndex(2);
        Find<QComboBox>(*FPage, "cbPaymentTypeMode")->setCurrentIndex(2);
        Click(*FPage, "btnStart");
        const QStringList log = F.Fake->Log();
        // Eight writes for four receipts: the cycled tax 1, 2, 1, 2, each followed by a write of
        // 0.
        QCOMPARE(Values(log, "Tax1"), QStringList({"1", "0", "2", "0", "1", "0", "2", "0"}));
        QCOMPARE(Values(log, "Department"), QStringList(4, "0"));
        // Payment 1, 2, 3, 1: the total goes to that sum.
        QStringList paid;
        // Keeps only the sum written with the full total; for "Set Summ2=100.0000" indexOf('=') is
        // 9, so mid(4, 5) gives "Summ2".
        for (const QString& e : log)
            if (e.endsWith("=100.0000") && e.startsWith("Set Summ"))
                paid << e.mid(4, e.indexOf('=') - 4);
        QCOMPARE(paid, QStringList({"Summ1", "Summ2", "Summ3", "Summ1"}));
    }

    // "Прервать" during a run: it ends after the current receipt, silently,
    // the port unlocked.
    void stop() {
        Find<QSpinBox>(*FPage, "seReceiptCount")->setValue(50);
        // OnReceipt runs after each receipt inside the run; clicking stop there ends the run when
        // the second receipt is done, so 2 of the 50 receipts are opened.
        FPage->OnReceipt = [this] {
            if (FPage->State().RecCount == 2)
                Click(*FPage, "btnStop");
        };
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->CallCount(MethodId::OpenCheck), 2);
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("UnlockPort"));
        // The stop shows no message.
        QVERIFY(F.Shown.isEmpty());
        QVERIFY(Find<QPushButton>(*FPage, "btnStart")->isEnabled());
    }

    // Busy answers are tried again with a pause, 50 too for the close; a
    // register busy for ever is given up after the limit.
    void busyRetry() {
        // Two busy answers, then the default success: three FNOperation calls. One busy answer on
        // the close gives two FNCloseCheckEx calls. The three pauses add up to 150 ms on FNow.
        F.Fake->Answer(MethodId::FNOperation, 80).Answer(MethodId::FNOperation, 80);
        F.Fake->Answer(MethodId::FNCloseCheckEx, 50);
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->CallCount(MethodId::FNOperation), 3);
        QCOMPARE(F.Fake->CallCount(MethodId::FNCloseCheckEx), 2);
        QCOMPARE(FNow, 150);

        F.Fake->ClearLog();
        // A subtotal that is always busy: the page retries until its limit, so at least 60000
        // virtual ms pass, the close is never reached and the port is still unlocked. FNow was not
        // reset, so the 150 ms from the first run count too.
        F.Fake->DefaultAnswer(MethodId::CheckSubTotal, 80);
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->CallCount(MethodId::FNCloseCheckEx), 0);
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("UnlockPort"));
        QVERIFY(FNow >= 60000);
    }

    // A refused step ends the run at once, the port unlocked.
    void refusedStep_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("lock") << "LockPort";
        QTest::newRow("open") << "OpenCheck";
        QTest::newRow("item") << "FNOperation";
        QTest::newRow("close") << "FNCloseCheckEx";
    }
    void refusedStep() {
        QFETCH(QString, method);
        Find<QSpinBox>(*FPage, "seReceiptCount")->setValue(3);
        // Every call of the chosen method is refused with 0x33; it is called once and the run
        // stops there.
        F.Fake->DefaultAnswer(Ledgra::MethodByName(method)->id, 0x33);
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->CallCount(Ledgra::MethodByName(method)->id), 1);
        // A refused LockPort leaves nothing to unlock, so it is the last call; any later refusal
        // ends with UnlockPort.
        QCOMPARE(F.Fake->Calls().last(),
                 method == "LockPort" ? QStringLiteral("LockPort") : QStringLiteral("UnlockPort"));
        QVERIFY(F.Shown.isEmpty());
    }

    void badPriceBeforeLock() {
        // The price is checked before the port is locked: no driver call at all, and one message.
        Find<QLineEdit>(*FPage, "edtPrice")->setText("12a");
        Click(*FPage, "btnStart");
        QCOMPARE(F.Fake->Calls(), QStringList());
        QCOMPARE(F.Shown.size(), 1);
    }

    void enablement() {
        // The day count needs chbCloseDay on and chbUnlimitedDayCount off; the unlimited box
        // itself needs chbCloseDay.
        QVERIFY(!Find<QSpinBox>(*FPage, "seDayCount")->isEnabled());
        QVERIFY(!Find<QCheckBox>(*FPage, "chbUnlimitedDayCount")->isEnabled());
        Find<QCheckBox>(*FPage, "chbCloseDay")->setChecked(true);
        QVERIFY(Find<QSpinBox>(*FPage, "seDayCount")->isEnabled());
        Find<QCheckBox>(*FPage, "chbUnlimitedDayCount")->setChecked(true);
        QVERIFY(!Find<QSpinBox>(*FPage, "seDayCount")->isEnabled());
        Find<QComboBox>(*FPage, "cbTaxMode")->setCurrentIndex(1);
        // cbTax is disabled at tax mode 1 and enabled at mode 2.
        QVERIFY(!Find<QComboBox>(*FPage, "cbTax")->isEnabled());
        Find<QComboBox>(*FPage, "cbTaxMode")->setCurrentIndex(2);
        QVERIFY(Find<QComboBox>(*FPage, "cbTax")->isEnabled());
        Find<QCheckBox>(*FPage, "chbRandomPrice")->setChecked(true);
        QVERIFY(!Find<QLineEdit>(*FPage, "edtPrice")->isEnabled());
        // The item sign list has 31 entries, and its data is not its index: entry 27 carries 30.
        QCOMPARE(Find<QComboBox>(*FPage, "cbItemSign")->count(), 31);
        QCOMPARE(Find<QComboBox>(*FPage, "cbItemSign")->itemData(27).toInt(), 30);
    }

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmTestMultiReceipt> FPage;
    // Virtual milliseconds, advanced only by the page's busy-retry wait.
    qint64 FNow = 0;
};

QTEST_MAIN(TestTestMultiReceipt)
#include "tst_testmultireceipt.moc"
