#pragma once
// The page "Дамп": reads one of the register's memories through the dump
// commands, block by block by hand or all blocks on a worker thread, and
// saves or shows the bytes.

#include "shell/untPages.h"

#include <QByteArray>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class TNotifyThread;
class TDriver;

namespace Ui {
class TfmReadDump;
}

class TfmReadDump : public TPage {
    Q_OBJECT
public:
    explicit TfmReadDump(QWidget* parent = nullptr);
    ~TfmReadDump() override;

    void Initialize() override;
    void EnableButtons(bool value) override;

    QByteArray Dump() const { return FDump; }
    bool Downloading() const;

    // Seams for tests: the file chosen, the warning shown at the end of a
    // failed download, the viewer shown modally.
    std::function<QString()> SaveFileName;
    std::function<void(const QString&)> ShowWarning;
    std::function<void(QWidget& viewer)> ShowViewer;

private:
    void btnDampRequestClick();
    void btnGetDataClick();
    void btnDownloadClick();
    void btnStopClick();
    void btnShowClick();
    void btnSaveClick();
    void StartDownload();
    void ThreadProc(TDriver& driver);
    void Completed();
    void TimerTick();
    int DeviceCode() const;

    std::unique_ptr<Ui::TfmReadDump> ui;
    QByteArray FDump;
    int FCount = 0;
    std::atomic<int> FBlockNumber{0};
    std::atomic<bool> FStopFlag{false};
    int FResultCode = 0;
    QString FResultCodeDescription;
    std::unique_ptr<TNotifyThread> FThread;
    QTimer FTimer;
};
