// The pty server.
#include "vregister/VRPtyServer.h"

#include "driver/DeviceFacts.h"
#include "driver/LedgraProtocol.h"
#include "platform/SerialPorts.h"
#include "vregister/VRState.h"
#include "vregister/VirtualRegister.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace LedgraProtocol;
using Platform::ErrnoText;
using VRServe::Wait;

// Loops until it either returns a frame or needs more bytes. Each Bad scan shortens the buffer by
// at least one byte, so the loop always ends. Whatever ScanFrame reports as still incomplete is
// left in buf for the next read.
std::optional<QByteArray> VRPty::TakeFrame(QByteArray& buf) {
    for (;;) {
        qsizetype size = 0;
        const Scan scan = ScanFrame(buf, &size);
        if (scan == Scan::Bad) {
            // Noise (a client at another rate): look for the next frame start.
            const qsizetype next = buf.indexOf('L', 1);
            buf.remove(0, next < 0 ? buf.size() : next);
            continue;
        }
        if (scan == Scan::NeedMore)
            return std::nullopt;
        // Only the frame's own size bytes are taken; bytes of a following frame stay at the front
        // of buf for the next call.
        QByteArray frame = buf.first(size);
        buf.remove(0, size);
        return frame;
    }
}

VRPtyServer::VRPtyServer(std::shared_ptr<VirtualRegister> reg, Options options)
    : FRegister(std::move(reg)), FOptions(std::move(options)) {}

VRPtyServer::~VRPtyServer() {
    Stop();
}

void VRPtyServer::Log(const QString& text) const {
    VRServe::Log(FOptions.log, text);
}

bool VRPtyServer::Start(QString* error) {
    // Every failure resets both descriptors, so a failed Start leaves the server closed, FMaster
    // invalid, and Start can be tried again. The reason is built from errno, so errno must still
    // belong to the failed call.
    auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, ErrnoText(errno));
        FMaster.Reset();
        FSlave.Reset();
        return false;
    };
    if (FMaster.Valid()) {
        if (error)
            *error = QStringLiteral("порт уже открыт");
        return false;
    }
    FMaster.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!FMaster.Valid())
        return fail(QStringLiteral("posix_openpt"));
    char name[128] = {};
    if (::grantpt(FMaster.Get()) != 0 || ::unlockpt(FMaster.Get()) != 0 ||
        ::ptsname_r(FMaster.Get(), name, sizeof name) != 0)
        return fail(QStringLiteral("pty"));
    FPath = QString::fromLocal8Bit(name);
    FSlave.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!FSlave.Valid())
        return fail(FPath);
    // Raw from the start, at the port's rate, until a client sets its own.
    termios tio{};
    if (::tcgetattr(FSlave.Get(), &tio) != 0)
        return fail(FPath);
    ::cfmakeraw(&tio);
    // With baudCode -1 the slave starts at the default rate. Later RateMatches compares each frame
    // against the register's own serial rate instead.
    const int code = FOptions.baudCode >= 0 ? FOptions.baudCode : Ledgra::kDefaultBaudCode;
    ::cfsetispeed(&tio, speed_t(Platform::TermiosSpeedOfCode(code)));
    ::cfsetospeed(&tio, speed_t(Platform::TermiosSpeedOfCode(code)));
    if (::tcsetattr(FSlave.Get(), TCSANOW, &tio) != 0)
        return fail(FPath);
    // The master is made non-blocking so that the read in Serve returns EAGAIN rather than
    // blocking after poll.
    const int flags = ::fcntl(FMaster.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(FMaster.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(QStringLiteral("pty"));
    // The worker starts only after both descriptors and the termios are ready, because Serve uses
    // them at once.
    if (!FWorker.Start([this] { Serve(); }))
        return fail(QStringLiteral("eventfd"));
    return true;
}

void VRPtyServer::Stop() {
    // The worker is stopped before the descriptors are closed, so Serve never reads or writes a
    // closed or reused descriptor.
    FWorker.Stop();
    FMaster.Reset();
    FSlave.Reset();
}

bool VRPtyServer::RateMatches() {
    termios tio{};
    if (::tcgetattr(FMaster.Get(), &tio) != 0)
        return false;
    // When baudCode is -1 the wanted rate comes from the register's state, read under WithStore. A
    // store error is logged and the frame is treated as heard at the wrong rate.
    int want = FOptions.baudCode;
    if (want < 0) {
        try {
            FRegister->WithStore([&](VRStore& s) { want = VRState::SerialRate(s); });
        } catch (const EStore& e) {
            Log(QStringLiteral("vregisterd: %1: %2").arg(FPath, QString::fromUtf8(e.what())));
            return false;
        }
    }
    // Only the output speed is compared, after mapping it back to a rate code.
    return Platform::CodeOfTermiosSpeed(unsigned(::cfgetospeed(&tio))) == want;
}

void VRPtyServer::Serve() {
    QByteArray buf;
    QElapsedTimer lastByte;
    char chunk[4096];
    for (;;) {
        // Answer every whole frame that has come, in order.
        while (const auto taken = VRPty::TakeFrame(buf)) {
            const QByteArray& frame = *taken;
            if (!RateMatches())
                continue; // at another rate the register hears no frame at all
            const auto req = DecodeRequest(frame);
            if (!req)
                continue; // a corrupt frame on a line is noise too
            const auto answer = FRegister->Handle(
                *req, [this](int ms) { return FWorker.WaitFor(-1, 0, ms) == Wait::Timeout; });
            if (!answer)
                continue; // an injected drop: the client hears nothing
            const QByteArray out = Encode(*answer);
            QElapsedTimer t;
            t.start();
            // Nobody reads the answer: it is lost, as on a wire.
            Platform::WriteAll(FMaster.Get(), out, [&] {
                const int left = Platform::MsLeft(t, 2000);
                return FWorker.WaitFor(FMaster.Get(), POLLOUT, left) == Wait::Ready ? 1 : 0;
            });
        }

        // With nothing buffered, the wait has no time limit. Otherwise it lasts only for the rest
        // of the gap since the last byte. Example: gapMs 500 and 200 ms since the last read gives
        // a wait of 300 ms.
        const int wait = buf.isEmpty() ? -1 : Platform::MsLeft(lastByte, FOptions.gapMs);
        switch (FWorker.WaitFor(FMaster.Get(), POLLIN, wait)) {
        case Wait::Ready:
            break;
        case Wait::Timeout:
            buf.clear(); // half a frame, then silence
            continue;
        case Wait::Stop:
            return;
        case Wait::Error:
            Log(QStringLiteral("vregisterd: %1: %2").arg(FPath, ErrnoText(errno)));
            return;
        }
        const ssize_t n = ::read(FMaster.Get(), chunk, sizeof chunk);
        if (n > 0) {
            buf.append(chunk, n);
            // The gap timer restarts on every chunk, so a frame arriving in pieces is kept as long
            // as no pause reaches gapMs.
            lastByte.start();
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            // The kept slave descriptor rules out a hang-up; anything else ends the port.
            Log(QStringLiteral("vregisterd: %1: %2").arg(FPath, ErrnoText(errno)));
            return;
        }
    }
}
