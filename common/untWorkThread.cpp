/*
 * A task runs on a TNotifyThread and records its progress in a TTaskState. The task thread writes
 * that state and the window polls it. Execute builds a fresh thread whose callback runs DoExecute.
 * Its end notice turns an uncaught error into Fail and then calls OnCompleted. Stop and Cancel
 * first set the state's stop flag and text, then wait. Shutdown, called from the TTask destructor,
 * clears OnCompleted, sets the stop flag and destroys the thread object, which joins the run.
 */
#include "common/untWorkThread.h"

#include <chrono>

QString TThreadString::Value() const {
    QMutexLocker l(&FLock);
    return FValue;
}

void TThreadString::SetValue(const QString& value) {
    QMutexLocker l(&FLock);
    FValue = value;
}

const char* ETaskAborted::what() const noexcept {
    return "Операция отменена";
}

QString ETaskAborted::Message() {
    return QStringLiteral("Операция отменена");
}

quint32 TTaskState::CurrentTick() {
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Clears every counter and flag of the previous run; FIsRunning is set last.
void TTaskState::Start(int itemCount) {
    FDataSize = 0;
    FDataSpeed = 0;
    FItemNumber = 0;
    FErrorCount = 0;
    {
        QMutexLocker l(&FTimeLock);
        FStartTime = QDateTime::currentDateTime();
    }
    FTickCount = CurrentTick();
    FCompleted = false;
    FSucceeded = false;
    FStopFlag = false;
    FUserCancelled = false;
    FItemCount = itemCount;
    FFailedInfo.SetValue({});
    FIsRunning = true;
}

void TTaskState::Stop(const QString& text, bool succeeded) {
    SetText(text);
    // A run polling CheckStopFlag now throws ETaskAborted.
    FStopFlag = true;
    FCompleted = true;
    FSucceeded = succeeded;
    FIsRunning = false;
    if (!succeeded)
        FFailedInfo.SetValue(text);
}

void TTaskState::Success() {
    Stop(SuccessText(), true);
}

void TTaskState::Fail(const QString& errorText) {
    Stop(QStringLiteral("Ошибка"), false);
    // Stop stored "Ошибка" as the failure; it is replaced here by the real error text, while Text
    // keeps "Ошибка".
    FFailedInfo.SetValue(errorText);
}

void TTaskState::UserCancel() {
    Stop(ETaskAborted::Message(), false);
    FUserCancelled = true;
    // As in Fail, this replaces the text that Stop stored as the failure.
    FFailedInfo.SetValue(QStringLiteral("Операция отменена пользователем"));
}

void TTaskState::CheckStopFlag() const {
    if (FStopFlag)
        throw ETaskAborted();
}

void TTaskState::UpdateDataSize(int dataSize) {
    FDataSize += dataSize;
    const qint64 seconds = TimeElapsed() / 1000;
    // Before a whole second has passed the speed keeps its old value. Example: 5000 bytes after
    // 2500 ms gives seconds 2, so the speed is 2500 per second.
    if (seconds >= 1)
        FDataSpeed = int(FDataSize / seconds);
}

int TTaskState::Percents() const {
    const int count = FItemCount;
    if (count <= 0)
        return 0;
    // The product is taken in 64 bits, so large item numbers do not overflow. Example: item 3 of 8
    // gives 300 / 8 = 37.
    return int(qint64(FItemNumber) * 100 / count);
}

QDateTime TTaskState::StartTime() const {
    QMutexLocker l(&FTimeLock);
    return FStartTime;
}

qint64 TTaskState::TimeRemain() const {
    if (!FIsRunning || FItemCount <= 0 || FItemNumber <= 0)
        return 0;
    // Progress below one percent gives no estimate (and no division by zero).
    const int percents = Percents();
    if (percents <= 0)
        return 0;
    const qint64 elapsed = TimeElapsed();
    // Scales the elapsed time up to 100 percent and subtracts what has passed. Example: 20000 ms
    // at 25 percent gives 80000 - 20000 = 60000 ms.
    return elapsed * 100 / percents - elapsed;
}

qint64 TTaskState::TimeElapsed() const {
    // Unsigned difference: right across the tick's wrap.
    return qint64(quint32(CurrentTick() - FTickCount));
}

TWorkThread::TWorkThread(TKey) : FState(std::make_unique<TTaskState>()) {}

TWorkThread::~TWorkThread() = default;

void TWorkThread::Shutdown() noexcept {
    // Cleared first, so no completion handler is called on a task that is being destroyed.
    OnCompleted = nullptr;
    if (!FThread)
        return;
    if (FStarted)
        State().Stop(QStringLiteral("Операция прервана"), false);
    FThread->Terminate();
    // The thread object's destructor joins the run without processing queued calls.
    FThread.reset();
}

void TWorkThread::Execute() {
    // Destroying a previous thread object joins its run and drops its pending end notice.
    FThread.reset();
    FThread = std::make_unique<TNotifyThread>([this](TNotifyThread*) {
        FStarted = true;
        DoExecute();
    });
    FThread->OnTerminate = [this](TNotifyThread* thread) {
        FStarted = false;
        // A run ended by an error it did not catch has failed with that error.
        const QString error = thread->Error();
        // A run that already recorded its own result (Success, Fail or Stop) keeps it.
        if (!error.isEmpty() && !State().Completed())
            State().Fail(error);
        if (OnCompleted)
            OnCompleted(this);
    };
    // Started from the moment it is asked for: a Stop right after Execute
    // must reach the run.
    FStarted = true;
    FThread->Start();
}

void TWorkThread::WaitForThread() {
    if (FThread)
        FThread->WaitFor();
}

void TWorkThread::Cancel() {
    State().SetText(QStringLiteral("Операция отменяется..."));
    WaitForThread();
}

void TWorkThread::Stop() {
    // With no run going, nothing is stopped.
    if (!FStarted)
        return;
    State().Stop(QStringLiteral("Операция прервана"), false);
    Cancel();
    if (FThread) {
        // This sets the flag a callback reads through Terminated, then waits again.
        FThread->Terminate();
        FThread->WaitFor();
    }
}
