#include "common/untBusyRetry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace {
bool OnWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Waits ms without freezing the window: its events keep being delivered
// (the operator's input too when it may stop the retry).
void PauseKeepingWindowAlive(int ms, bool userInput) {
    const bool window = OnWindowThread();
    const QEventLoop::ProcessEventsFlags flags =
        userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < ms) {
        if (window)
            QCoreApplication::processEvents(flags, 10);
        QThread::msleep(5);
    }
}
} // namespace

int RetryWhileBusy(const std::function<int()>& call, const TBusyRetry& options) {
    QElapsedTimer steady;
    steady.start();
    const auto now = [&] { return options.clock ? options.clock() : steady.elapsed(); };
    const qint64 start = now();
    int code = call();
    while (options.busy(code)) {
        if (options.stopped && options.stopped())
            break;
        if (now() - start >= options.limitMs)
            break;
        if (options.wait)
            options.wait(options.pauseMs);
        else
            PauseKeepingWindowAlive(options.pauseMs, bool(options.stopped));
        // The operator may have stopped it during the pause.
        if (options.stopped && options.stopped())
            break;
        code = call();
    }
    return code;
}
