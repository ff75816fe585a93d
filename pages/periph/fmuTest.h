#pragma once
// The page "Тест": an endurance test that repeats printing, cutting, reading
// registers and opening and cancelling a receipt on a worker thread, counted
// and shown by a timer.

#include "shell/untPages.h"

#include <QMutex>
#include <atomic>
#include <memory>

class TDriver;
class TPageRun;

namespace Ui {
class TfmTest;
}

class TfmTest : public TPage {
    Q_OBJECT
public:
    explicit TfmTest(QWidget* parent = nullptr);
    // Stops the worker and waits for it.
    ~TfmTest() override;

    void EnableButtons(bool value) override;
    bool Running() const;
    // The timer's work: the counters into their labels.
    void UpdateInfo();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartClick();
    void ShowRunState();
    // The worker's procedure; it calls only `driver`, the reference it holds.
    void Execute(TDriver& driver);
    // Keeps a call's result; true when it failed (then counted).
    bool Failed(TDriver& driver, int code, bool record);
    // The end of a run, on the window thread.
    void Completed(const QString& error);

    std::unique_ptr<Ui::TfmTest> ui;
    // Written by the worker, read by the timer for display (64 bits: a run
    // until "Прервать" may pass any 32-bit count).
    std::atomic<qint64> FRoundCount{0};
    std::atomic<qint64> FErrorCount{0};
    qint64 FTotal = 0;
    bool FStopOnError = false;
    std::atomic<int> FResultCode{0};
    mutable QMutex FDescriptionLock;
    QString FResultDescription;
    // Last: it waits for the worker before the rest goes.
    std::unique_ptr<TPageRun> FRun;
};
