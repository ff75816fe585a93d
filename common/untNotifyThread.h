#pragma once
// A thread that runs one callback. Its end is announced on the window thread
// (OnTerminate), and a window-thread wait for it keeps delivering queued
// calls, so waiting for a thread whose end notice is queued never deadlocks.

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TNotifyThread {
public:
    using TCallback = std::function<void(TNotifyThread*)>;

    // Created suspended; Start runs the callback once on the new thread.
    explicit TNotifyThread(TCallback onExecute = {});
    TNotifyThread(const TNotifyThread&) = delete;
    TNotifyThread& operator=(const TNotifyThread&) = delete;
    // Drops a pending end notice and joins the thread. It delivers no queued
    // calls meanwhile: the callback never waits for the window thread (its
    // end notice is posted, not sent), so the join cannot deadlock, and no
    // other handler runs inside a destructor.
    ~TNotifyThread();

    void Start();
    // Waits for the end; on the window thread it keeps delivering queued calls.
    void WaitFor();
    // Asks the callback to end; it reads Terminated().
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Started() const { return FStarted; }
    bool Finished() const { return FFinished; }
    // The text of the error the callback raised, empty when it returned.
    QString Error() const;

    TCallback OnExecute;
    // Runs on the window thread after the callback has returned (also when it
    // raised); not run if the thread object is gone by then.
    std::function<void(TNotifyThread*)> OnTerminate;

private:
    void Run();

    // The end notice's context lives on the window thread and goes with the
    // thread object (later, when the object is destroyed elsewhere).
    struct TContextDeleter {
        void operator()(QObject* context) const;
    };

    std::thread FThread;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FTerminated{false};
    mutable QMutex FErrorLock;
    QString FError;
    std::unique_ptr<QObject, TContextDeleter> FContext;
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
};
