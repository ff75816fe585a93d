#include "pages/status/fmuFindDevice.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "shell/fmuMain.h"
#include "ui_fmuFindDevice.h"

#include <QTimer>
#include <chrono>

namespace {
constexpr int kUpdateIntervalMs = 100;
} // namespace

TfmFindDevice::TfmFindDevice(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFindDevice>()), FTimer(new QTimer(this)) {
    ui->setupUi(this);
    ui->pbSearch->hide();
    FTimer->setInterval(kUpdateIntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] { ShowProgress(); });
    // The page protocol spans the whole search: it ends in ThreadFinished.
    connect(ui->btnRead, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnReadClick(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    ShowRunState();
}

TfmFindDevice::~TfmFindDevice() {
    // The worker hands its end over by a queued call and never waits for this
    // thread, so joining here cannot deadlock; the call it may have queued
    // dies with this object. The stop is repeated: one sent before the
    // search began is ignored by the component.
    FStopFlag = true;
    while (!FWorkerDone) {
        if (FComponent)
            FComponent->StopFindDevice();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    JoinThread();
}

void TfmFindDevice::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // "Прервать" follows the search, not the protocol: on while it runs.
    if (value)
        ShowRunState();
    else
        ui->btnStop->setEnabled(FRunning);
}

void TfmFindDevice::ShowRunState() {
    ui->btnRead->setEnabled(!FRunning);
    ui->btnStop->setEnabled(FRunning);
}

void TfmFindDevice::JoinThread() {
    if (FThread.joinable())
        FThread.join();
}

void TfmFindDevice::btnReadClick() {
    if (FRunning)
        return;
    // The worker's own reference: freeing the driver meanwhile cannot destroy
    // the object it calls. Made first, so a failure leaves the page idle.
    const std::shared_ptr<TDriver> driver = DriverRef();
    ui->Memo->clear();
    FStopFlag = false;
    FDriver = driver;
    FComponent = dynamic_cast<IFindDeviceControl*>(&driver->Object());
    FRunning = true;
    EnableButtons(false);
    ShowProgress();
    ui->pbSearch->show();

    JoinThread();
    FWorkerDone = false;
    FThread = std::thread([this, driver] {
        int code = 0;
        QString error;
        try {
            code = driver->FindDevice();
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        FWorkerDone = true;
        QMetaObject::invokeMethod(
            this, [this, code, error] { ThreadFinished(code, error); }, Qt::QueuedConnection);
    });
    FTimer->start();
}

void TfmFindDevice::btnStopClick() {
    FStopFlag = true;
    ShowProgress();
}

void TfmFindDevice::ShowProgress() {
    QProgressBar* bar = ui->pbSearch;
    // Another component, or one not yet started: the bar only shows that it runs.
    const IFindDeviceControl::TSearchProgress p =
        FComponent ? FComponent->FindDeviceProgress() : IFindDeviceControl::TSearchProgress{};
    if (FStopFlag && FComponent)
        FComponent->StopFindDevice(); // repeated until the search ends
    if (p.total <= 0) {
        bar->setRange(0, 0);
        return;
    }
    bar->setRange(0, p.total);
    bar->setValue(p.done);
    bar->setFormat(Tr("Порт COM%1: %p%").arg(p.comNumber));
}

void TfmFindDevice::ThreadFinished(int code, const QString& error) {
    JoinThread();
    FTimer->stop();
    const std::shared_ptr<TDriver> driver = std::move(FDriver);
    const bool stopped = FStopFlag;
    FComponent = nullptr;
    FRunning = false;
    ui->pbSearch->hide();
    if (error.isEmpty())
        RunHandler(this, [&] { ShowResult(*driver, code); });
    // The main window shows the search's result code now.
    EnableButtons(true);
    if (!error.isEmpty())
        ShowError(this, error);
    else if (stopped && code != 0)
        ui->Memo->appendPlainText(Tr("Поиск прерван."));
}

void TfmFindDevice::ShowResult(TDriver& d, int code) {
    QPlainTextEdit* memo = ui->Memo;
    if (code != 0) {
        memo->appendPlainText(Tr("Устройство не найдено."));
        return;
    }
    memo->appendPlainText(Tr("Устройство найдено."));
    // The translated format keeps its two "%d" in order: port, then rate.
    QString line = Tr("Порт: COM%d, Скорость: %d");
    for (int value : {d.ComNumber(), IntToBaudRate(d.BaudRate())}) {
        const qsizetype at = line.indexOf(QLatin1String("%d"));
        if (at >= 0)
            line.replace(at, 2, QString::number(value));
    }
    memo->appendPlainText(line);
}
