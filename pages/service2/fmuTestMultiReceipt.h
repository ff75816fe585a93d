#pragma once
// The page "Тестовые чеки": a load generator printing many fiscal receipts,
// over one or many shifts, with values fixed, random or cycled, showing its
// progress as it runs and stoppable at any moment.

#include "common/untBusyRetry.h"
#include "pages/service2/untTestMultiReceipt.h"
#include "shell/untPages.h"

#include <QElapsedTimer>
#include <memory>

namespace Ui {
class TfmTestMultiReceipt;
}

class TfmTestMultiReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmTestMultiReceipt(QWidget* parent = nullptr);
    ~TfmTestMultiReceipt() override;

    void UpdatePage() override;

    // Seams for tests and the benchmark: the busy retry (its clock and
    // pause) and the random source of a run (made anew for each run unless
    // set).
    TBusyRetry& BusyRetry() { return FBusyRetry; }
    std::function<TTestRandom()> MakeRandom = TTestRandom::Seeded;
    // Called after every receipt's progress was shown (tests stop a run).
    std::function<void()> OnReceipt;

    const TReceiptTestState& State() const { return FState; }
    bool Running() const { return FRunning; }

private:
    TTestReceiptParams ReadParams() const;
    void btnStartClick();
    void btnStopClick();
    void UpdateEnabled();
    // The counters on the page and the window kept alive (events pumped):
    // at most every 20 ms, or now when forced. A receipt takes about a
    // millisecond, far less than the eye or a click needs.
    void ShowProgress(bool force = false);
    void Pump(bool force = false);
    void ShowCounters();
    void CheckStop();
    void RunShift();
    void PrintReceipt(qint64 n, int type);
    void PrintItem(int item, qint64 n, int type);
    int Retry(const std::function<int()>& call, bool closing = false);

    std::unique_ptr<Ui::TfmTestMultiReceipt> ui;
    TBusyRetry FBusyRetry;
    TTestRandom FRandom;
    TTestReceiptParams FParams;
    TReceiptTestState FState;
    QElapsedTimer FPumped;
    qint64 FCurrentDocumentNumber = 0;
    bool FStopFlag = false;
    bool FRunning = false;
    bool FQueryDocuments = false;
};
