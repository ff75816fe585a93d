/*
 * Runs a connection test on a worker thread and shows its progress. Start resets the counters and
 * hands a shared driver reference to a TPageRun, whose worker loops over status requests in
 * ThreadProc until stopped. Meanwhile, a timer copies the atomic counters into labels through
 * UpdateInfo every 300 ms. ThreadFinished restores the buttons and shows any error. A separate
 * button times a hundred printed lines and a cut.
 */
#include "pages/status/fmuConnectionTest.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "shell/untPageRun.h"
#include "ui_fmuConnectionTest.h"

#include <QCloseEvent>
#include <QLocale>

namespace {
constexpr int kUpdateIntervalMs = 300;
constexpr int kPrintLines = 100;
} // namespace

TfmConnectionTest::TfmConnectionTest(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmConnectionTest>()),
      FClock([](const QElapsedTimer& start) { return quint64(start.elapsed()); }),
      FRun(std::make_unique<TPageRun>(this, kUpdateIntervalMs, [this] { UpdateInfo(); })) {
    ui->setupUi(this);

    // Not in the page protocol: the test runs on while the page is used.
    connect(ui->btnStart, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnStartClick(); }); });
    // This only asks for a stop; the worker checks Stopping at the top of each cycle, so a cycle
    // under way completes.
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FRun->Stop(); });
    ConnectButton(ui->btnTestConnect, [this] { btnTestConnectClick(); });

    connect(ui->chkCheckFM, &QCheckBox::toggled, this, [this](bool on) { FCheckFM = on; });
    connect(ui->chkUseShortStatus, &QCheckBox::toggled, this,
            [this](bool on) { FUseShortStatus = on; });
    // Initial values, because toggled fires only on a change.
    FCheckFM = ui->chkCheckFM->isChecked();
    FUseShortStatus = ui->chkUseShortStatus->isChecked();
}

TfmConnectionTest::~TfmConnectionTest() = default;

bool TfmConnectionTest::Running() const {
    return FRun->Running();
}

void TfmConnectionTest::closeEvent(QCloseEvent* event) {
    FRun->Stop();
    TPage::closeEvent(event);
}

void TfmConnectionTest::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // Switching on enables every button: "Начать" and "Прервать" follow the test.
    if (value)
        ShowRunState();
}

void TfmConnectionTest::ShowRunState() {
    const bool running = Running();
    ui->btnStart->setEnabled(!running);
    ui->btnStop->setEnabled(running);
    ui->chkCheckFM->setEnabled(!running);
    ui->chbStopOnError->setEnabled(!running);
}

void TfmConnectionTest::btnStartClick() {
    // A second start while the test runs does nothing.
    if (Running())
        return;
    // The worker's own reference: freeing the driver meanwhile cannot destroy
    // the object it calls. Made first, so a failure leaves the page idle.
    std::shared_ptr<TDriver> driver = DriverRef();
    driver->SetCheckFMConnection(ui->chkCheckFM->isChecked());
    driver->SetStatusCommand(ui->chkUseShortStatus->isChecked() ? 1 : 2);

    FRepCount = 0;
    FErrCount = 0;
    FTimeLeft = 0;
    FSpeed = 0;
    FErrRate = 0;
    FResultCode = 0;
    FStopOnError = ui->chbStopOnError->isChecked();
    // Started before the worker, so the clock counts from here.
    FTickCount.start();
    FRun->Start(
        std::move(driver), [this](TDriver& d) { ThreadProc(d); },
        [this](const QString& error) { ThreadFinished(error); });
    // Running is now true, so Start is switched off and Stop on.
    ShowRunState();
}

void TfmConnectionTest::ThreadProc(TDriver& driver) {
    while (!FRun->Stopping()) {
        const qint64 rep = ++FRepCount;
        int code;
        // The fiscal storage check comes before the short or full status choice. ShowRunState
        // leaves the short status box enabled during a run, and a change reaches the worker on its
        // next cycle.
        if (FCheckFM)
            code = driver.FNGetStatus();
        else if (FUseShortStatus)
            code = driver.GetShortECRStatus();
        else
            code = driver.GetDeviceMetrics();
        FResultCode = code;
        // Increments the error count only on a failed cycle, but reads the total either way.
        const qint64 errors = code != 0 ? ++FErrCount : FErrCount.load();
        const quint64 timeLeft = FClock(FTickCount);
        FTimeLeft = timeLeft;
        // Rates need time to have passed; a failure stops the test also
        // within the clock's first tick.
        if (timeLeft != 0) {
            // 500 cycles in 2000 ms give 250 per second; 5 errors among them give 1 per cent.
            FSpeed = qint64(quint64(rep) * 1000 / timeLeft);
            FErrRate = double(errors) * 100 / double(rep);
        }
        // Breaks after the counters are set, so the shown figures include the failed cycle.
        if (code != 0 && FStopOnError)
            break;
    }
}

void TfmConnectionTest::ThreadFinished(const QString& error) {
    ShowRunState();
    if (!error.isEmpty())
        ShowError(this, error);
}

void TfmConnectionTest::UpdateInfo() {
    const qint64 rep = FRepCount;
    const quint64 timeLeft = FTimeLeft;
    ui->lblRepCountValue->setText(QString::number(rep));
    ui->lblErrCountValue->setText(QString::number(FErrCount.load()));
    ui->lblSpeedValue->setText(QString::number(FSpeed.load()));
    ui->lblErrRateValue->setText(QLocale().toString(FErrRate.load(), 'f', 2));
    // Whole seconds, truncated.
    ui->lblTimeLeftValue->setText(QString::number(timeLeft / 1000));
    // No cycle counted yet: no time per command either.
    ui->lblCommandTimeValue->setText(QString::number(rep > 0 ? timeLeft / quint64(rep) : 0));
}

void TfmConnectionTest::btnTestConnectClick() {
    TDriver& d = Driver();
    d.SetStringForPrinting(Tr("Строка для печати"));
    QElapsedTimer time;
    time.start();
    for (int i = 0; i < kPrintLines; ++i)
        if (d.PrintString() != 0)
            break;
    d.SetCutType(true);
    d.CutCheck();
    ui->edtTime->setText(QString::number(time.elapsed()));
}
