#pragma once
// What the daemon's servers (TCP, pty, UDP announcement) share: the log line,
// and a worker thread with the stop signal that ends it and every wait.

#include "platform/FdIO.h"

#include <QString>
#include <functional>
#include <thread>

namespace VRServe {

using LogFn = std::function<void(const QString&)>;

// A line for the log callback, or for stderr when there is none.
void Log(const LogFn& log, const QString& text);

enum class Wait { Ready, Timeout, Stop, Error };

// A server's worker thread and its stop signal: an eventfd that turns
// readable once Stop begins, so it wakes every wait on it, the worker's and
// those of the threads the worker starts (a TCP server's clients).
class Worker {
public:
    Worker() = default;
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts body on the thread; false with errno set when there is no signal.
    bool Start(std::function<void()> body);
    // Signals stop and joins the worker. The signal stays raised (until the
    // next Start), so threads the worker started end as well. Safe to call twice.
    void Stop();

    // Waits for `events` on fd (fd < 0: for nothing but the time), or for the
    // stop signal; timeoutMs < 0 waits without limit.
    Wait WaitFor(int fd, short events, int timeoutMs) const;

private:
    Platform::UniqueFd FStop;
    std::thread FThread;
};

} // namespace VRServe
