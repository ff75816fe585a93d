#pragma once
// A page's test that runs on a worker thread. The worker calls only the
// driver reference it is given, reads Stopping() to end early, and a timer
// shows the page's counters meanwhile. Its end comes back to the window
// thread, where the driver is disconnected. A run still going when the page
// goes is stopped, waited for and disconnected.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class QWidget;
class TDriver;
class TNotifyThread;

class TPageRun {
public:
    // showCounters runs on every tick and once more at the end of a run.
    TPageRun(QWidget* page, int intervalMs, std::function<void()> showCounters);
    // Declare it after everything the worker touches: it waits for the worker.
    ~TPageRun();
    TPageRun(const TPageRun&) = delete;
    TPageRun& operator=(const TPageRun&) = delete;

    // Runs body on a new worker. When body has returned or raised, on the
    // window thread: the timer stops, the counters are shown, the driver is
    // disconnected, and ended gets the text of what body raised (or nothing).
    void Start(std::shared_ptr<TDriver> driver, std::function<void(TDriver&)> body,
               std::function<void(const QString& error)> ended);
    void Stop() { FStopFlag = true; }
    bool Stopping() const { return FStopFlag; }
    bool Running() const { return FRunning; }

private:
    void End(const QString& error);

    QWidget* FPage;
    QTimer* FTimer; // the page's child
    std::function<void()> FShowCounters;
    std::function<void(const QString&)> FEnded;
    std::shared_ptr<TDriver> FDriver; // the running test's driver object
    std::atomic<bool> FStopFlag{false};
    bool FRunning = false;
    std::unique_ptr<TNotifyThread> FThread;
};
