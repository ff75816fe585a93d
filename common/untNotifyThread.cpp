/*
 * Runs one callback on a std::thread, then posts an end notice to a QObject context that lives on
 * the window thread. That notice calls OnTerminate there. The notice captures a shared FAlive
 * flag. The destructor clears the flag, so a notice that runs after the object is gone does
 * nothing. Start takes effect only once. On the window thread, WaitFor keeps processing events
 * until FFinished is set, and only then joins.
 */
#include "common/untNotifyThread.h"

#include "common/RunHandler.h"

#include <QCoreApplication>
#include <QThread>

namespace {
bool OnWindowThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

void TNotifyThread::TContextDeleter::operator()(QObject* context) const {
    // A pending end notice dies with its context.
    if (OnWindowThread() || !QCoreApplication::instance())
        delete context;
    else
        context->deleteLater();
}

TNotifyThread::TNotifyThread(TCallback onExecute)
    : OnExecute(std::move(onExecute)), FContext(new QObject) {
    // The queued end notice runs on the thread of its context, so the context must sit on the
    // application's thread.
    if (QCoreApplication::instance())
        FContext->moveToThread(QCoreApplication::instance()->thread());
}

TNotifyThread::~TNotifyThread() {
    *FAlive = false;
    if (!FThread.joinable())
        return;
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach(); // destroyed by its own callback: the thread ends on its own
    else
        FThread.join();
}

void TNotifyThread::Start() {
    // exchange returns the previous value, so a second Start sees true and creates no second
    // thread.
    if (FStarted.exchange(true))
        return;
    FThread = std::thread([this] { Run(); });
}

QString TNotifyThread::Error() const {
    QMutexLocker l(&FErrorLock);
    return FError;
}

void TNotifyThread::Run() {
    // The callback's errors end the thread, never the process; the owner
    // reads them in its end notice.
    QString error;
    try {
        if (OnExecute)
            OnExecute(this);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    } catch (...) {
        error = QStringLiteral("Неизвестная ошибка");
    }
    {
        QMutexLocker l(&FErrorLock);
        FError = error;
    }
    // Set after FError is stored, so anyone who sees Finished can already read the error.
    FFinished = true;
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            FContext.get(),
            [this, alive = FAlive] {
                if (*alive && OnTerminate)
                    OnTerminate(this);
            },
            Qt::QueuedConnection);
}

void TNotifyThread::WaitFor() {
    if (!FThread.joinable())
        return;
    // A thread cannot join itself, so a wait from inside the callback returns at once.
    if (FThread.get_id() == std::this_thread::get_id())
        return;
    if (OnWindowThread()) {
        // Processing events here lets the queued end notice run before the join; each pass blocks
        // for at most 5 ms.
        while (!FFinished)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
    FThread.join();
}
