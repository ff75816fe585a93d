// The page "Тестовый чек" against a scripted driver: the receipt it sends,
// the open document it cancels first, the step that stops it, the port
// unlocked after the buttons come back, and the bounded retry of a register
// still printing (its clock and pause driven by the test).

#include "pages/receipts/fmuTestReceipt.h"
#include "tests/support/PageTestSupport.h"

#include <QSpinBox>

namespace {
// Tests the test-receipt page against a scripted fake driver, comparing the full log of property
// sets and calls that one click produces. Each test gets a fresh page whose busy-retry clock and
// pause are replaced by a counter, so waits cost no real time and their total can be asserted. The
// cases cover the default counts, the exact receipt sequence, cancelling an open document, which
// failing step stops the run, the port unlocked only after the buttons return, and how often a
// busy answer is retried before the page gives up.
const char kFakeClass[] = "{TEST-FAKE-TEST-RECEIPT}";
} // namespace

class TestTestReceipt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { F.Register(); }
    void init() {
        F.Init();
        FPage = std::make_unique<TfmTestReceipt>();
        // Time moves only when the retry pauses.
        FNow = 0;
        // The clock reads the counter and the wait advances it, so elapsed time equals the sum of
        // requested pauses: three 50 ms pauses leave it at 150.
        FPage->BusyRetry().clock = [this] { return FNow; };
        FPage->BusyRetry().wait = [this](int ms) { FNow += ms; };
    }
    void cleanup() {
        FPage.reset();
        F.Cleanup();
    }

    void defaults() {
        QCOMPARE(Find<QSpinBox>(*FPage, "seSalesCount")->value(), 3);
        QCOMPARE(Find<QSpinBox>(*FPage, "seLinesCount")->value(), 5);
    }

    void receipt() {
        // Two sales of two lines each keep the expected log short while still running both loops
        // more than once.
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(2);
        Find<QSpinBox>(*FPage, "seLinesCount")->setValue(2);
        Click(*FPage, "btnTestReceipt");
        QStringList sale;
        // The port is locked and the status read once, before any sale.
        QStringList expected{"Call LockPort", "Call GetECRStatus"};
        for (int s = 1; s <= 2; ++s) {
            // Every sale waits for printing first, then sets price, quantity, department and four
            // zero taxes, sells under its own number, and switches to the receipt ribbon alone for
            // the extra lines.
            expected << "Call WaitForPrinting"
                     << "Set Price=0.0100"
                     << "Set Quantity=0.001"
                     << "Set Department=1"
                     << "Set Tax1=0"
                     << "Set Tax2=0"
                     << "Set Tax3=0"
                     << "Set Tax4=0" << QStringLiteral("Set StringForPrinting=Продажа № %1").arg(s)
                     << "Call Sale"
                     << "Set UseJournalRibbon=0"
                     << "Set UseReceiptRibbon=1";
            // Each sale prints the chosen number of numbered lines after its Sale call.
            for (int l = 1; l <= 2; ++l)
                expected
                    << QStringLiteral("Set StringForPrinting=Продажа № %1, строка %2").arg(s).arg(l)
                    << "Call PrintString";
        }
        // The close pays zero and prints an empty string; unlocking the port is the last call.
        expected << "Set Summ1=0.0000"
                 << "Set StringForPrinting="
                 << "Call CloseCheck"
                 << "Call UnlockPort";
        QCOMPARE(F.Fake->Log(), expected);
        QVERIFY(F.Shown.isEmpty());
    }

    void noSalesOnlyCloses() {
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(0);
        // With zero sales no WaitForPrinting is issued, yet the page still closes the receipt.
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(F.Fake->Calls(),
                 QStringList({"LockPort", "GetECRStatus", "CloseCheck", "UnlockPort"}));
    }

    void openDocumentCancelledFirst() {
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(0);
        // Mode 8 in the status answer makes the page cancel the document before closing the new
        // one.
        F.Fake->Answer(MethodId::GetECRStatus, 0, {{PropertyId::ECRMode, 8}});
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(F.Fake->Calls(), QStringList({"LockPort", "GetECRStatus", "SysAdminCancelCheck",
                                               "CloseCheck", "UnlockPort"}));
    }

    // The first failing step ends the receipt; the port is unlocked once it
    // was locked, and only after the buttons came back, so the result panel
    // shows the failing step.
    void failingStep_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("lock") << "LockPort" << QStringList{"LockPort"};
        QTest::newRow("status") << "GetECRStatus" << QStringList{"LockPort", "GetECRStatus"};
        QTest::newRow("wait") << "WaitForPrinting"
                              << QStringList{"LockPort", "GetECRStatus", "WaitForPrinting"};
        QTest::newRow("sale") << "Sale"
                              << QStringList{"LockPort", "GetECRStatus", "WaitForPrinting", "Sale"};
        QTest::newRow("line") << "PrintString"
                              << QStringList{"LockPort", "GetECRStatus", "WaitForPrinting", "Sale",
                                             "PrintString"};
        QTest::newRow("close") << "CloseCheck"
                               << QStringList{"LockPort", "GetECRStatus", "WaitForPrinting",
                                              "Sale",     "PrintString",  "CloseCheck"};
    }
    void failingStep() {
        QFETCH(QString, method);
        QFETCH(QStringList, calls);
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(1);
        Find<QSpinBox>(*FPage, "seLinesCount")->setValue(1);
        // Only the chosen method answers nonzero, so the run goes up to and including that step
        // and no further.
        F.Fake->DefaultAnswer(Ledgra::MethodByName(method)->id, 0x6B);
        QStringList callsWhenDone;
        // The callback fires when the buttons change state; capturing the log when they come back
        // shows whether UnlockPort had been called by then.
        PageNotifier().OnChange = [&](TPageNotifier*, bool value) {
            if (value)
                callsWhenDone = F.Fake->Calls();
        };
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(callsWhenDone, calls);
        // A failed lock leaves nothing to unlock; every later failure adds the unlock, after the
        // buttons have returned.
        if (method != QLatin1String("LockPort"))
            calls << "UnlockPort";
        QCOMPARE(F.Fake->Calls(), calls);
        QVERIFY(F.Shown.isEmpty()); // a silent stop
        QVERIFY(Find<QPushButton>(*FPage, "btnTestReceipt")->isEnabled());
    }

    // 80 (still printing) is tried again 50 ms apart; other answers are not.
    void busySaleAndClose() {
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(1);
        Find<QSpinBox>(*FPage, "seLinesCount")->setValue(0);
        // Two busy answers then a default success give three Sale calls and two pauses; one busy
        // close gives two CloseCheck calls and one pause: 3 × 50 = 150 ms.
        F.Fake->Answer(MethodId::Sale, 80).Answer(MethodId::Sale, 80);
        F.Fake->Answer(MethodId::CloseCheck, 80);
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(F.Fake->Calls(),
                 QStringList({"LockPort", "GetECRStatus", "WaitForPrinting", "Sale", "Sale", "Sale",
                              "CloseCheck", "CloseCheck", "UnlockPort"}));
        QCOMPARE(FNow, 150);
    }

    void bufferFullIsNotRetried() {
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(1);
        // An answer other than 80 is not retried; the page stops there and unlocks the port.
        F.Fake->Answer(MethodId::Sale, 75);
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(F.Fake->CallCount(MethodId::Sale), 1);
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("UnlockPort"));
    }

    // A register that never stops printing: the page gives up after a
    // minute of tries, the port unlocked.
    void busyForEverGivesUp() {
        Find<QSpinBox>(*FPage, "seSalesCount")->setValue(1);
        // Every Sale answers busy: tries at 0, 50, …, 60000 ms are 1201 calls, after which the
        // page stops without closing the receipt.
        F.Fake->DefaultAnswer(MethodId::Sale, 80);
        Click(*FPage, "btnTestReceipt");
        QCOMPARE(F.Fake->CallCount(MethodId::Sale), 1201);
        QCOMPARE(FNow, 60000);
        QCOMPARE(F.Fake->CallCount(MethodId::CloseCheck), 0);
        QCOMPARE(F.Fake->Calls().last(), QStringLiteral("UnlockPort"));
    }

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmTestReceipt> FPage;
    // Fake time in milliseconds, reset for each test and advanced only by the injected wait.
    qint64 FNow = 0;
};

QTEST_MAIN(TestTestReceipt)
#include "tst_testreceipt.moc"
