#include "shell/untPageRun.h"

#include "common/RunHandler.h"
#include "common/untNotifyThread.h"
#include "driver/untDriver.h"

#include <QTimer>
#include <QWidget>

TPageRun::TPageRun(QWidget* page, int intervalMs, std::function<void()> showCounters)
    : FPage(page), FTimer(new QTimer(page)), FShowCounters(std::move(showCounters)) {
    FTimer->setInterval(intervalMs);
    QObject::connect(FTimer, &QTimer::timeout, page, [this] { FShowCounters(); });
}

TPageRun::~TPageRun() {
    // The worker's end notice is queued, never waited for by the worker, so
    // joining here cannot deadlock; the notice dies with the thread object.
    FStopFlag = true;
    FThread.reset();
    // A run ends disconnected also when the page goes first.
    if (FRunning && FDriver) {
        try {
            FDriver->Disconnect();
        } catch (const std::exception&) {
            // Nothing to show it on any more.
        }
    }
}

void TPageRun::Start(std::shared_ptr<TDriver> driver, std::function<void(TDriver&)> body,
                     std::function<void(const QString& error)> ended) {
    if (FRunning)
        return;
    FStopFlag = false;
    FRunning = true;
    FDriver = driver;
    FEnded = std::move(ended);
    FThread.reset(); // the previous run's, long ended
    FThread = std::make_unique<TNotifyThread>(
        [driver, body = std::move(body)](TNotifyThread*) { body(*driver); });
    FThread->OnTerminate = [this](TNotifyThread* t) { End(t->Error()); };
    FThread->Start();
    FTimer->start();
}

void TPageRun::End(const QString& error) {
    // Its own copy: a message box of the page may let a new run start.
    const auto ended = FEnded;
    FTimer->stop();
    FShowCounters(); // the last counts, also of a run shorter than one tick
    const std::shared_ptr<TDriver> driver = std::move(FDriver);
    FRunning = false;
    if (driver)
        RunHandler(FPage, [&] { driver->Disconnect(); });
    ended(error);
}
