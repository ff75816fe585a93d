/*
 * A wizard page that runs a network connection check as a background task and shows its progress.
 * Showing the page or pressing Repeat starts the task, locks the wizard's navigation and starts a
 * timer that polls the task's state text every 200 ms. The task's completion callback unlocks
 * navigation, stops the timer and refreshes the view once more. The two subclasses differ only in
 * their window title.
 */
#include "wizard/search/fmuCheckLAN.h"

#include "common/RunHandler.h"
#include "wizard/frame/untController.h"

#include "ui_fmuCheckLAN.h"

namespace {
constexpr int kViewIntervalMs = 200;
}

TfmCheckLAN::TfmCheckLAN(const QString& caption, QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmCheckLAN>()),
      FTask(MakeTask<TCheckLANWorkTask>()) {
    ui->setupUi(this);
    setWindowTitle(caption);
    FTimer.setInterval(kViewIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { UpdateView(); });
    connect(ui->btnRepeat, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { Start(); }); });
    connect(ui->btnStop, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { StopCheck(); }); });
    FTask->OnCompleted = [this](TWorkThread*) { RunHandler(this, [this] { TaskCompleted(); }); };
}

TfmCheckLAN::~TfmCheckLAN() {
    // The task stops its run and joins it as it goes, with no end notice.
    FTimer.stop();
    // The timer is stopped before the task is destroyed, so no poll reaches a destroyed task.
    FTask.reset();
}

void TfmCheckLAN::EnableNavigation(bool enable) {
    TController& c = Controller();
    c.EnablePrev(enable);
    c.EnableNext(enable);
    c.EnableHome(enable);
    // The driver settings use the wizard's object too, which the check reads
    // from its own thread meanwhile.
    c.EnableSettings(enable);
}

void TfmCheckLAN::OnShow() {
    ui->lblStatus->setText(QStringLiteral("Проверка соединения..."));
    Start();
}

void TfmCheckLAN::Start() {
    // Navigation is locked before Execute, so the operator cannot leave the page or open the
    // settings while the check runs.
    EnableNavigation(false);
    ui->lblStatus->setText(QStringLiteral("Подключение..."));
    ui->btnRepeat->setEnabled(false);
    ui->btnStop->setEnabled(true);
    FTimer.start();
    FTask->Execute();
}

void TfmCheckLAN::StopCheck() {
    FTask->Stop();
}

void TfmCheckLAN::UpdateView() {
    // Repeat stays off while either flag reports the task active.
    const bool running = FTask->Started() || FTask->State().IsRunning();
    ui->btnRepeat->setEnabled(!running);
    ui->lblStatus->setText(FTask->State().Text());
}

void TfmCheckLAN::TaskCompleted() {
    ui->btnRepeat->setEnabled(true);
    ui->btnStop->setEnabled(false);
    FTimer.stop();
    UpdateView();
    // Navigation is unlocked last, after the view shows the final state.
    EnableNavigation(true);
}

void TfmCheckLAN::Next() {
    Controller().SetNextPage("TfmOFDExchangeState");
}

TfmCheckEthernet::TfmCheckEthernet(QWidget* parent)
    : TfmCheckLAN(QStringLiteral("Проверка связи по Ethernet"), parent) {}

TfmCheckRNDIS::TfmCheckRNDIS(QWidget* parent)
    : TfmCheckLAN(QStringLiteral("Проверка связи по RNDIS"), parent) {}
