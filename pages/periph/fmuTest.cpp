#include "pages/periph/fmuTest.h"

#include "common/RunHandler.h"
#include "common/untNotifyThread.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/Translation.h"
#include "ui_fmuTest.h"

#include <QCloseEvent>
#include <QRandomGenerator>
#include <QTimer>

namespace {
constexpr int kUpdateIntervalMs = 300;
constexpr int kLinesPerRound = 10;
constexpr int kMaxLineLength = 39;
// The line's characters: U+00C0 and the 19 after it.
constexpr int kFirstChar = 192;
constexpr int kCharCount = 20;
// The cash registers read every round.
constexpr int kFirstRegister = 193;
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
    : TPage(parent), ui(std::make_unique<Ui::TfmTest>()), FTimer(new QTimer(this)) {
    ui->setupUi(this);
    FTimer->setInterval(kUpdateIntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] { UpdateInfo(); });
    // Not in the page protocol: the test runs on while the page is used.
    connect(ui->btnStart, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnStartClick(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
}

TfmTest::~TfmTest() {
    // The worker's end notice is queued, never waited for by the worker, so
    // joining here cannot deadlock; the notice dies with the thread object.
    FStopFlag = true;
    FThread.reset();
    if (FRunning && FDriver) {
        try {
            FDriver->Disconnect();
        } catch (const std::exception&) {
            // Nothing to show it on any more.
        }
    }
}

void TfmTest::closeEvent(QCloseEvent* event) {
    FStopFlag = true;
    TPage::closeEvent(event);
}

void TfmTest::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // Switching on enables every button: "Начать" and "Прервать" follow the test.
    if (value)
        ShowRunState();
}

void TfmTest::ShowRunState() {
    ui->btnStart->setEnabled(!FRunning);
    ui->btnStop->setEnabled(FRunning);
}

void TfmTest::UpdateInfo() {
    ui->lblDoneValue->setText(QString::number(FRoundCount.load()));
    ui->lblErrorsValue->setText(QString::number(FErrorCount.load()));
}

void TfmTest::btnStartClick() {
    if (FRunning)
        return;
    // A total that is not a number stops here, before anything starts.
    const qint64 total = StrToIntChecked(ui->edtRepCount->text());
    // The worker's own reference: freeing the driver meanwhile cannot destroy
    // the object it calls.
    std::shared_ptr<TDriver> driver = DriverRef();

    FRoundCount = 0;
    FTotal = total;
    ui->lblError->clear();
    FStopFlag = false;
    FStopOnError = ui->chbStopOnError->isChecked();
    FErrorCount = 0;
    FResultCode = 0;
    {
        QMutexLocker l(&FDescriptionLock);
        FResultDescription.clear();
    }
    FRunning = true;
    FDriver = driver;
    ShowRunState();

    FThread.reset(); // the previous run's, long ended
    FThread = std::make_unique<TNotifyThread>([this, driver](TNotifyThread*) { Execute(*driver); });
    FThread->OnTerminate = [this](TNotifyThread* t) { Completed(t->Error()); };
    FThread->Start();
    FTimer->start();
}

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
    while (!FStopFlag) {
        const qint64 round = ++FRoundCount;
        for (int i = 0; i < kLinesPerRound && !FStopFlag; ++i) {
            d.SetStringForPrinting(RandomLine());
            if (Failed(d, d.PrintString(), true) && FStopOnError)
                break;
            Failed(d, d.WaitForPrinting(), false);
        }

        d.SetCutType(true);
        if (Failed(d, d.CutCheck(), true) && FStopOnError)
            return;
        Failed(d, d.WaitForPrinting(), false);

        for (int reg = kFirstRegister; reg <= kLastRegister && !FStopFlag; ++reg) {
            d.SetRegisterNumber(reg);
            if (Failed(d, d.GetCashReg(), true) && FStopOnError)
                break;
        }

        d.SetCheckType(0);
        if (Failed(d, d.OpenCheck(), true) && FStopOnError)
            return;
        // A round past the opening ends without the cancel when stopped.
        if (FStopFlag)
            return;
        if (Failed(d, d.CancelCheck(), true) && FStopOnError)
            return;
        if (round == FTotal)
            return;
    }
}

void TfmTest::Completed(const QString& error) {
    FTimer->stop();
    const std::shared_ptr<TDriver> driver = std::move(FDriver);
    if (driver)
        RunHandler(this, [&] { driver->Disconnect(); });
    FRunning = false;
    ShowRunState();
    UpdateInfo();
    const int code = FResultCode;
    if (code != 0 && FStopOnError) {
        QMutexLocker l(&FDescriptionLock);
        ui->lblError->setText(Tr("Ошибка: ") + QString::number(code) + QStringLiteral(", ") +
                              FResultDescription);
    }
    if (!error.isEmpty())
        ShowError(this, error);
}

void TfmTest::btnStopClick() {
    FStopFlag = true;
}
