/*
 * Gives the servers their shared log line and worker thread. Worker::Start creates the eventfd
 * stop signal before the body runs, so every WaitFor polls a valid descriptor beside the caller's.
 * Stop writes to that eventfd and joins; nobody reads it back, so it stays readable for later
 * waits until the next Start.
 */
#include "vregister/VRServeSupport.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace VRServe {

void Log(const LogFn& log, const QString& text) {
    if (log) {
        log(text);
        return;
    }
    const QByteArray line = text.toLocal8Bit() + '\n';
    // One write per line, so lines of concurrent clients never interleave.
    [[maybe_unused]] const ssize_t n =
        ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

bool Worker::Start(std::function<void()> body) {
    FStop.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!FStop.Valid())
        return false;
    FThread = std::thread(std::move(body));
    return true;
}

void Worker::Stop() {
    if (!FThread.joinable())
        return;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FStop.Get(), &one, sizeof one);
    FThread.join();
}

Wait Worker::WaitFor(int fd, short events, int timeoutMs) const {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {FStop.Get(), POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        // An interrupted poll is restarted, with the full timeout again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Wait::Error;
        // The stop signal wins over a ready descriptor and over errors on it.
        if (p[1].revents)
            return Wait::Stop;
        if (r == 0)
            return Wait::Timeout;
        // A hang-up still lets recv tell EOF from data; report it as ready.
        return (p[0].revents & (events | POLLHUP | POLLERR)) ? Wait::Ready : Wait::Error;
    }
}

} // namespace VRServe
