#pragma once
// The page "Прошивка": starts a firmware update after the safety questions
// and follows the driver's progress report until the update ends.

#include "shell/untPages.h"
#include <QTimer>
#include <memory>

namespace Ui {
class TfmFirmwareUpdate;
}

class TfmFirmwareUpdate : public TPage {
    Q_OBJECT
public:
    explicit TfmFirmwareUpdate(QWidget* parent = nullptr);
    ~TfmFirmwareUpdate() override;

    // Polls the update's progress (also for tests).
    void TimerTick();
    bool TimerActive() const { return FTimer.isActive(); }

private:
    std::unique_ptr<Ui::TfmFirmwareUpdate> ui;
    void btnOpenFileClick();
    void btnStartUpdateClick();
    QTimer FTimer;
};
