// The page "Тест" against the scripted driver: the calls of a round in
// order, the stop-on-error paths, a total that is not a number, a run
// without end stopped by "Прервать", the driver freed under a running
// worker, and the page destroyed while it runs.

#include "driver/ResultCodes.h"
#include "pages/periph/fmuTest.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Drives the endurance page TfmTest through its own edit, check box and buttons against a scripted
// fake driver registered under this class string. Each case then reads the fake's ordered call
// list and property log, and the page's labels, to check what one run did. Start fills in the
// total and the stop-on-error box and clicks start. WaitEnd polls Running() until it turns false,
// so every check comes after the worker has finished. F is registered once per run, and Qt Test
// calls F.Init before each case and F.Cleanup after it.
const char kFakeClass[] = "{TEST-FAKE-ENDURANCE}";
// Limit in milliseconds for each polled wait; QTRY_VERIFY_WITH_TIMEOUT fails the case once this
// passes without the condition holding.
constexpr int kWaitMs = 10000;

// Joins times copies of part in order, so Repeat({a, b}, 2) gives a, b, a, b; zero or a negative
// count gives an empty list.
QStringList Repeat(const QStringList& part, int times) {
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << part;
    return out;
}

// Reads a label found by object name, so the done, error and message labels can be compared as
// strings.
QString Label(QWidget& page, const char* name) {
    return Find<QLabel>(page, name)->text();
}

} // namespace

class TestEndurance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void oneRound();
    void failures_data();
    void failures();
    void badTotalStartsNothing();
    void zeroTotalRunsUntilStopped();
    void driverFreedUnderRunningWorker();
    void pageDestroyedWhileRunning();

private:
    void Start(TfmTest& page, const QString& total, bool stopOnError = false);
    void WaitEnd(TfmTest& page);
    TFakeDriver<> F{kFakeClass};
};

void TestEndurance::initTestCase() {
    F.Register();
}

void TestEndurance::init() {
    F.Init();
}

void TestEndurance::cleanup() {
    F.Cleanup();
}

// The total is set as text, so a case can also pass input that is not a number; the check box is
// set on every call, so the default runs with stop on error cleared.
void TestEndurance::Start(TfmTest& page, const QString& total, bool stopOnError) {
    Find<QLineEdit>(page, "edtRepCount")->setText(total);
    Find<QCheckBox>(page, "chbStopOnError")->setChecked(stopOnError);
    Click(page, "btnStart");
}

// Processes events while it polls, so queued signals from the worker reach the page before the
// case inspects the fake or the labels.
void TestEndurance::WaitEnd(TfmTest& page) {
    QTRY_VERIFY_WITH_TIMEOUT(!page.Running(), kWaitMs);
}

void TestEndurance::oneRound() {
    TfmTest page;
    // Before any run the stop button is disabled; the same check after the run shows the page
    // restores this state.
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
    Start(page, QStringLiteral("1"));
    WaitEnd(page);
    // One round with total 1: ten print-and-wait pairs, a cut and its wait, sixteen register
    // reads, a receipt opened and cancelled, then a single Disconnect. That is 20 + 2 + 16 + 3 =
    // 41 calls.
    const QStringList expected = Repeat({"PrintString", "WaitForPrinting"}, 10) +
                                 QStringList{"CutCheck", "WaitForPrinting"} +
                                 Repeat({"GetCashReg"}, 16) +
                                 QStringList{"OpenCheck", "CancelCheck", "Disconnect"};
    QCOMPARE(F.Fake->Calls(), expected);
    const QStringList log = F.Fake->Log();
    // Property writes are logged as "Set Name=value" next to the calls; the round must set cut
    // type 1 and receipt type 0 somewhere.
    QVERIFY(log.contains("Set CutType=1"));
    QVERIFY(log.contains("Set CheckType=0"));
    // The register reads run from number 193 first to 208 last; 208 - 193 + 1 = 16, matching the
    // sixteen GetCashReg calls above.
    QCOMPARE(log.filter(QRegularExpression("^Set RegisterNumber=")).first(),
             QStringLiteral("Set RegisterNumber=193"));
    QCOMPARE(log.filter(QRegularExpression("^Set RegisterNumber=")).last(),
             QStringLiteral("Set RegisterNumber=208"));
    // The printed lines: 0..39 characters from U+00C0 to U+00D3.
    for (const QString& e : log.filter(QRegularExpression("^Set StringForPrinting="))) {
        // The prefix's strlen is the offset of the printed text, which begins right after the '='.
        const QString text = e.mid(int(strlen("Set StringForPrinting=")));
        QVERIFY(text.size() <= 39);
        for (QChar c : text)
            QVERIFY2(c.unicode() >= 0xC0 && c.unicode() <= 0xD3, qPrintable(e));
    }
    // After the single round the counters show 1 done and 0 errors, and the buttons are back to
    // start enabled and stop disabled.
    QCOMPARE(Label(page, "lblDoneValue"), QStringLiteral("1"));
    QCOMPARE(Label(page, "lblErrorsValue"), QStringLiteral("0"));
    QVERIFY(Find<QPushButton>(page, "btnStart")->isEnabled());
    QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
}

// Each row makes one method answer NoReceiptPaper in a run of two rounds. It gives the expected
// PrintString and CancelCheck counts, the error counter text and the error label. Two clean rounds
// make 20 PrintString and 2 CancelCheck calls, from the oneRound sequence.
void TestEndurance::failures_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<int>("prints");
    QTest::addColumn<int>("cancels");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("label");
    const int noPaper = int(RC::NoReceiptPaper);
    // The message on a run-ending error is the numeric code followed by the text
    // Ledgra::ResultText gives for it.
    const QString noPaperText =
        QStringLiteral("Ошибка: %1, %2").arg(noPaper).arg(Ledgra::ResultText(noPaper));
    // Printing: only the printing step ends; the round goes on with the cut
    // and the run ends with a call that succeeded.
    QTest::newRow("print, stop on error") << int(MethodId::PrintString) << true << 11 << 2 << "1"
                                          << "";
    QTest::newRow("print, go on") << int(MethodId::PrintString) << false << 20 << 2 << "1"
                                  << "";
    // A failing register read does not end the run even with stop on error: both rounds print in
    // full and cancel their receipts, and no message is shown.
    QTest::newRow("register read, stop on error")
        << int(MethodId::GetCashReg) << true << 20 << 2 << "1"
        << "";
    // The cut and the receipt end the run at once, with the code shown.
    QTest::newRow("cut, stop on error")
        << int(MethodId::CutCheck) << true << 10 << 0 << "1" << noPaperText;
    QTest::newRow("open, stop on error")
        << int(MethodId::OpenCheck) << true << 10 << 0 << "1" << noPaperText;
    // With stop on error, a failing cancel still counts its one CancelCheck before the run ends,
    // while a failing cut or open ends the first round before any cancel. With go on, both rounds
    // reach their cancels.
    QTest::newRow("cancel, stop on error")
        << int(MethodId::CancelCheck) << true << 10 << 1 << "1" << noPaperText;
    QTest::newRow("cancel, go on") << int(MethodId::CancelCheck) << false << 20 << 2 << "1"
                                   << "";
}

void TestEndurance::failures() {
    QFETCH(int, method);
    QFETCH(bool, stopOnError);
    QFETCH(int, prints);
    QFETCH(int, cancels);
    QFETCH(QString, errors);
    QFETCH(QString, label);
    // The answer is scripted before the page exists, so the run meets this code from the chosen
    // method.
    F.Fake->Answer(MethodId(method), int(RC::NoReceiptPaper));
    TfmTest page;
    // A total of 2 makes a stop after the first round show in the counts as 10 prints against 20.
    Start(page, QStringLiteral("2"), stopOnError);
    WaitEnd(page);
    QCOMPARE(F.Fake->CallCount(MethodId::PrintString), prints);
    QCOMPARE(F.Fake->CallCount(MethodId::CancelCheck), cancels);
    // However the run ends, it disconnects exactly once.
    QCOMPARE(F.Fake->CallCount(MethodId::Disconnect), 1);
    QCOMPARE(Label(page, "lblErrorsValue"), errors);
    QCOMPARE(Label(page, "lblError"), label);
}

// A total that is not a number is refused before any driver call: F.Shown holds one entry, nothing
// runs, the fake records no calls, and the error label keeps the text set beforehand.
void TestEndurance::badTotalStartsNothing() {
    TfmTest page;
    Find<QLabel>(page, "lblError")->setText(QStringLiteral("old"));
    Start(page, QStringLiteral("десять"));
    QCOMPARE(F.Shown.size(), 1);
    QVERIFY(!page.Running());
    QCOMPARE(F.Fake->Calls(), QStringList());
    QCOMPARE(Label(page, "lblError"), QStringLiteral("old"));
    QVERIFY(Find<QPushButton>(page, "btnStart")->isEnabled());
}

void TestEndurance::zeroTotalRunsUntilStopped() {
    TfmTest page;
    Start(page, QStringLiteral("0"));
    QVERIFY(page.Running());
    QVERIFY(!Find<QPushButton>(page, "btnStart")->isEnabled());
    QVERIFY(Find<QPushButton>(page, "btnStop")->isEnabled());
    // Past the round where a total of 0 would have to end, and shown by the timer.
    QTRY_VERIFY_WITH_TIMEOUT(Label(page, "lblDoneValue").toLongLong() >= 3, kWaitMs);
    // Stop is asked for from the GUI thread; the run then ends in its own time, and its last call
    // is its only Disconnect.
    Click(page, "btnStop");
    WaitEnd(page);
    const QStringList calls = F.Fake->Calls();
    QCOMPARE(calls.last(), QStringLiteral("Disconnect"));
    QCOMPARE(calls.count("Disconnect"), 1);
    // The done counter does not fall back after the stop.
    QVERIFY(Label(page, "lblDoneValue").toLongLong() >= 3);
}

void TestEndurance::driverFreedUnderRunningWorker() {
    TfmTest page;
    Start(page, QStringLiteral("0"));
    // Waits for a first pass through the cancel step, so the worker is in the middle of its run
    // when the driver is freed.
    QTRY_VERIFY_WITH_TIMEOUT(F.Fake->CallCount(MethodId::CancelCheck) >= 1, kWaitMs);
    // The process lets go of its driver; the worker keeps its own.
    FreeDriver();
    // The count is taken after FreeDriver; a further CancelCheck shows the worker still calls
    // after the free.
    const int before = F.Fake->CallCount(MethodId::CancelCheck);
    QTRY_VERIFY_WITH_TIMEOUT(F.Fake->CallCount(MethodId::CancelCheck) > before, kWaitMs);
    Click(page, "btnStop");
    WaitEnd(page);
    // The run ended on the object it used.
    QCOMPARE(F.Fake->Calls().last(), QStringLiteral("Disconnect"));
}

// Destroying the page during an endless run must end the worker inside the destructor. When reset
// returns, the log already ends with Disconnect, and after 50 ms of waiting and event processing
// no call has been added.
void TestEndurance::pageDestroyedWhileRunning() {
    auto page = std::make_unique<TfmTest>();
    Start(*page, QStringLiteral("0"));
    // Waits for an OpenCheck so the worker is inside a round when the page goes.
    QTRY_VERIFY_WITH_TIMEOUT(F.Fake->CallCount(MethodId::OpenCheck) >= 1, kWaitMs);
    page.reset(); // stops and joins the worker
    const int calls = int(F.Fake->Calls().size());
    QCOMPARE(F.Fake->Calls().last(), QStringLiteral("Disconnect"));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(int(F.Fake->Calls().size()), calls);
}

// Creates the application object Qt Test needs for widgets and runs each private slot as a test
// function.
QTEST_MAIN(TestEndurance)
#include "tst_endurance.moc"
