#pragma once
// The page "Поиск устройства": the driver searches the computer's ports for a
// register on a worker thread, the page shows how far it got, and reports
// where the register was found.

#include "shell/untPages.h"

#include <atomic>
#include <memory>
#include <thread>

class QTimer;
class TDriver;
class IFindDeviceControl;

namespace Ui {
class TfmFindDevice;
}

class TfmFindDevice : public TPage {
    Q_OBJECT
public:
    explicit TfmFindDevice(QWidget* parent = nullptr);
    // Stops the search and waits for it.
    ~TfmFindDevice() override;

    void EnableButtons(bool value) override;
    bool Running() const { return FRunning; }

private:
    void btnReadClick();
    void btnStopClick();
    // On the window thread, once per search.
    void ThreadFinished(int code, const QString& error);
    void ShowResult(TDriver& driver, int code);
    // The timer's work: the progress bar, and a stop asked for handed on.
    void ShowProgress();
    void ShowRunState();
    void JoinThread();

    std::unique_ptr<Ui::TfmFindDevice> ui;
    QTimer* FTimer;
    std::atomic<bool> FStopFlag{false};
    std::atomic<bool> FWorkerDone{true};
    bool FRunning = false;
    std::shared_ptr<TDriver> FDriver; // the running search's driver object
    // The component behind FDriver, when it reports progress and can stop.
    IFindDeviceControl* FComponent = nullptr;
    std::thread FThread;
};
