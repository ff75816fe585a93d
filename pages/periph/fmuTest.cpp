/*
 * Runs an endurance loop on a worker thread and shows its progress. btnStartClick resets the
 * counters and hands a shared driver reference to TPageRun, whose worker runs Execute. A 300 ms
 * timer copies the atomic counters into labels, and Completed reports the end. The two sides share
 * only the atomics and the description guarded by FDescriptionLock.
 */
#include "pages/periph/fmuTest.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/Translation.h"
#include "shell/untPageRun.h"
#include "ui_fmuTest.h"

#include <QCloseEvent>
#include <QRandomGenerator>

namespace {
constexpr int kUpdateIntervalMs = 300;
constexpr int kLinesPerRound = 10;
// bounded(40) gives lengths 0 to 39, so an empty line is possible.
constexpr int kMaxLineLength = 39;
// The line's characters: U+00C0 and the 19 after it.
constexpr int kFirstChar = 192;
constexpr int kCharCount = 20;
// The cash registers read every round.
constexpr int kFirstRegister = 193;
// Sixteen registers, 193 through 208, both ends included.
constexpr int kLastRegister = 208;

QString RandomLine() {
    auto* random = QRandomGenerator::global();
    const int length = int(random->bounded(kMaxLineLength + 1));
    QString line;
    line.reserve(length);
    for (int i = 0; i < length; ++i)
        line += QChar(kFirstChar + int(random->bounded(kCharCount)));
    return line;
}
} // namespace

TfmTest::TfmTest(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmTest>()),
      FRun(std::make_unique<TPageRun>(this, kUpdateIntervalMs, [this] { UpdateInfo(); })) {
    ui->setupUi(this);
    // Not in the page protocol: the test runs on while the page is used.
    connect(ui->btnStart, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnStartClick(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FRun->Stop(); });
}

TfmTest::~TfmTest() = default;

bool TfmTest::Running() const {
    return FRun->Running();
}

void TfmTest::closeEvent(QCloseEvent* event) {
    FRun->Stop();
    TPage::closeEvent(event);
}

void TfmTest::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // Switching on enables every button: "Начать" and "Прервать" follow the test.
    if (value)
        ShowRunState();
}

void TfmTest::ShowRunState() {
    ui->btnStart->setEnabled(!Running());
    ui->btnStop->setEnabled(Running());
}

// The counters are read without a lock, so the two numbers may come from slightly different
// moments.
void TfmTest::UpdateInfo() {
    ui->lblDoneValue->setText(QString::number(FRoundCount.load()));
    ui->lblErrorsValue->setText(QString::number(FErrorCount.load()));
}

void TfmTest::btnStartClick() {
    if (Running())
        return;
    // A total that is not a number stops here, before anything starts.
    const qint64 total = StrToIntChecked(ui->edtRepCount->text());
    // The worker's own reference: freeing the driver meanwhile cannot destroy
    // the object it calls.
    std::shared_ptr<TDriver> driver = DriverRef();

    FRoundCount = 0;
    // Rounds count from 1, so a total of 0 or less never equals a round number and the test runs
    // until stopped. A total of 3 ends after the third round's cancel.
    FTotal = total;
    ui->lblError->clear();
    FStopOnError = ui->chbStopOnError->isChecked();
    FErrorCount = 0;
    // Everything is reset while no worker runs, so the new run never sees the last run's values.
    FResultCode = 0;
    {
        QMutexLocker l(&FDescriptionLock);
        FResultDescription.clear();
    }
    FRun->Start(
        std::move(driver), [this](TDriver& d) { Execute(d); },
        [this](const QString& error) { Completed(error); });
    ShowRunState();
}

// Every code is stored, success included, so FResultCode always holds the last call's result. Only
// failures fetch the description, and only those with record set are counted; WaitForPrinting
// failures are not counted.
bool TfmTest::Failed(TDriver& driver, int code, bool record) {
    FResultCode = code;
    if (code == 0)
        return false;
    const QString description = driver.ResultCodeDescription();
    {
        QMutexLocker l(&FDescriptionLock);
        FResultDescription = description;
    }
    if (record)
        ++FErrorCount;
    return true;
}

void TfmTest::Execute(TDriver& d) {
    // Stopping is checked between steps, so a stop request takes effect within the current round.
    while (!FRun->Stopping()) {
        const qint64 round = ++FRoundCount;
        for (int i = 0; i < kLinesPerRound && !FRun->Stopping(); ++i) {
            d.SetStringForPrinting(RandomLine());
            if (Failed(d, d.PrintString(), true) && FStopOnError)
                break;
            Failed(d, d.WaitForPrinting(), false);
        }

        d.SetCutType(true);
        if (Failed(d, d.CutCheck(), true) && FStopOnError)
            return;
        Failed(d, d.WaitForPrinting(), false);

        for (int reg = kFirstRegister; reg <= kLastRegister && !FRun->Stopping(); ++reg) {
            d.SetRegisterNumber(reg);
            if (Failed(d, d.GetCashReg(), true) && FStopOnError)
                break;
        }

        d.SetCheckType(0);
        if (Failed(d, d.OpenCheck(), true) && FStopOnError)
            return;
        // A round past the opening ends without the cancel when stopped.
        if (FRun->Stopping())
            return;
        if (Failed(d, d.CancelCheck(), true) && FStopOnError)
            return;
        if (round == FTotal)
            return;
    }
}

void TfmTest::Completed(const QString& error) {
    ShowRunState();
    const int code = FResultCode;
    // The label is filled only on stop-on-error runs whose last code is nonzero. The lock is held
    // because the worker writes the description.
    if (code != 0 && FStopOnError) {
        QMutexLocker l(&FDescriptionLock);
        ui->lblError->setText(Tr("Ошибка: ") + QString::number(code) + QStringLiteral(", ") +
                              FResultDescription);
    }
    if (!error.isEmpty())
        ShowError(this, error);
}
