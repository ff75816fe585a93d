// The TCP link: plain POSIX sockets, so the object may be used from whichever
// thread calls it (one at a time), with no event loop behind it.
#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "ledgra/FdTransport.h"
#include "platform/AddressList.h"
#include "platform/Translation.h"

#include <QElapsedTimer>

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Milliseconds; used when the constructor gets a connect timeout of zero or less.
constexpr int kDefaultConnectTimeoutMs = 5000;

using Platform::ErrnoText;
using Platform::MsLeft;

// poll() restarted after signals, with the time already spent taken off.
int PollFor(int fd, short events, const QElapsedTimer& t, int totalMs) {
    // Each pass asks MsLeft for the time still left, so retries after a signal never stretch the
    // wait past totalMs. It returns 1 when ready and 0 on timeout.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsLeft(t, totalMs));
        if (r < 0 && errno == EINTR)
            continue;
        // An error or invalid-descriptor flag with none of the wanted events set counts as
        // failure.
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events))
            return -1;
        return r;
    }
}

// Resolves host and port to addresses and connects to the first one that answers within one
// deadline. Each Exchange sends a request and reads until LedgraProtocol::ScanFrame reports
// exactly one complete frame.
class TcpTransport final : public FdTransport {
public:
    TcpTransport(QString host, int port, int connectTimeoutMs)
        : FHost(std::move(host)), FPort(port),
          FConnectTimeout(connectTimeoutMs > 0 ? connectTimeoutMs : kDefaultConnectTimeoutMs) {}

    int Open() override {
        Close();
        FError.clear();
        // An empty host or a port outside 1..65535 is reported as HostNotFound without a lookup.
        if (FHost.isEmpty() || FPort <= 0 || FPort > 65535) {
            FError = QStringLiteral("%1: %2:%3")
                         .arg(Ledgra::ResultDescription(int(RC::HostNotFound)), FHost)
                         .arg(FPort);
            return int(RC::HostNotFound);
        }
        const Platform::AddressList addresses(FHost, FPort, SOCK_STREAM, AI_ADDRCONFIG);
        if (!addresses.First()) {
            FError = QStringLiteral("%1: %2: %3")
                         .arg(Ledgra::ResultDescription(int(RC::HostNotFound)), FHost,
                              addresses.Error());
            return int(RC::HostNotFound);
        }
        // One connect timeout for the whole name, however many addresses it has.
        QElapsedTimer t;
        t.start();
        // Reported only when the deadline ends before any attempt; otherwise the last attempt's
        // errno is kept. Example: with 5000 ms, a first address that times out returns ETIMEDOUT,
        // and the loop stops before the next.
        int lastErrno = ETIMEDOUT;
        // Ends at the first address that connects, at the end of the list, or when the time is
        // spent.
        for (const addrinfo* a = addresses.First(); a && !FFd.Valid(); a = a->ai_next) {
            const int left = MsLeft(t, FConnectTimeout);
            if (left <= 0)
                break;
            lastErrno = ConnectOne(a, t);
        }
        if (!FFd.Valid()) {
            FError =
                LedgraTr("Нет связи: %1:%2: %3").arg(FHost).arg(FPort).arg(ErrnoText(lastErrno));
            return int(RC::NoLink);
        }
        return 0;
    }

    int Exchange(const QByteArray& request, int timeoutMs, QByteArray& answer) override {
        answer.clear();
        // A peer that hung up while we were idle (a restarted daemon) costs no
        // call: nothing was sent yet, so one reconnect is safe.
        if (FFd.Valid() && PeerGone())
            Close();
        // EnsureOpen's nonzero code is returned unchanged, and the answer stays empty.
        if (const int code = EnsureOpen(); code != 0)
            return code;
        // One timer covers both the send and the receive, so timeoutMs bounds the whole exchange.
        QElapsedTimer t;
        t.start();
        const int sent = SendAll(request, t, timeoutMs);
        if (sent != 0)
            return Fail(sent);

        QByteArray buf;
        char chunk[16384];
        for (;;) {
            qsizetype size = 0;
            // Bad ends the call with ProtocolError. Complete gives the frame length in size. Any
            // other result waits below for more bytes.
            const auto scan = LedgraProtocol::ScanFrame(buf, &size);
            if (scan == LedgraProtocol::Scan::Bad) {
                FError = QStringLiteral("%1: %2:%3")
                             .arg(Ledgra::ResultDescription(int(RC::ProtocolError)), FHost)
                             .arg(FPort);
                return Fail(int(RC::ProtocolError));
            }
            if (scan == LedgraProtocol::Scan::Complete) {
                // Bytes past the answer belong to no request: the stream is out of step.
                if (size != buf.size()) {
                    FError = Ledgra::ResultDescription(int(RC::ProtocolError));
                    return Fail(int(RC::ProtocolError));
                }
                answer = std::move(buf);
                return 0;
            }
            const int r = PollFor(FFd.Get(), POLLIN, t, timeoutMs);
            // A result of 0 is a timeout and is reported as ETIMEDOUT; a negative result uses
            // errno.
            if (r <= 0)
                return Fail(int(RC::NoLink), r == 0 ? ETIMEDOUT : errno);
            const ssize_t n = ::recv(FFd.Get(), chunk, sizeof chunk, 0);
            if (n > 0) {
                buf.append(chunk, n);
            } else if (n == 0) {
                // The peer closed the stream before the frame was whole.
                return Fail(int(RC::NoLink), ECONNRESET);
            } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                return Fail(int(RC::NoLink), errno);
            }
        }
    }

private:
    // Tries one address; leaves FFd open on success. Returns the errno of a failure.
    int ConnectOne(const addrinfo* a, const QElapsedTimer& t) {
        // Non-blocking, so the connect wait is bounded by poll; UniqueFd closes the socket on
        // every failure return.
        Platform::UniqueFd fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.Valid())
            return errno;
        int err = 0;
        if (::connect(fd.Get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                err = errno;
            } else {
                // Uses Open's timer, so this wait takes only what is left of the overall connect
                // deadline.
                const int r = PollFor(fd.Get(), POLLOUT, t, FConnectTimeout);
                if (r == 0) {
                    err = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof err;
                    // SO_ERROR holds the outcome of the non-blocking connect. A poll failure with
                    // no error recorded becomes ECONNREFUSED, so it never counts as success.
                    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                        err = errno;
                    else if (r < 0 && err == 0)
                        err = ECONNREFUSED;
                }
            }
        }
        if (err != 0)
            return err;
        // Frames are small and answered one by one: no Nagle delay.
        const int one = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Ownership passes to FFd only on success, and the valid FFd ends Open's loop.
        FFd = std::move(fd);
        return 0;
    }

    // A zero-timeout probe. Nothing readable means the link is still usable; error or hangup flags
    // mean it is gone.
    bool PeerGone() const {
        pollfd p{FFd.Get(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return true;
        char c;
        // Unasked bytes mean the stream is out of step: start afresh as well.
        return ::recv(FFd.Get(), &c, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
    }

    // MSG_NOSIGNAL makes a broken pipe fail with an error instead of a signal. A stalled write is
    // reported as ETIMEDOUT and kept in FErrno for Fail.
    int SendAll(const QByteArray& data, const QElapsedTimer& t, int timeoutMs) {
        const auto sent = Platform::WriteAll(
            FFd.Get(), data, [&] { return PollFor(FFd.Get(), POLLOUT, t, timeoutMs); },
            MSG_NOSIGNAL);
        if (sent == Platform::Written::All)
            return 0;
        FErrno = sent == Platform::Written::Stalled ? ETIMEDOUT : errno;
        return int(RC::NoLink);
    }

    // For NoLink, a zero err falls back to the errno SendAll saved; for other codes the caller has
    // already set FError. The link is always closed, so the next Exchange reconnects.
    int Fail(int code, int err = 0) {
        if (code == int(RC::NoLink)) {
            if (err == 0)
                err = FErrno;
            FError = LedgraTr("Нет связи: %1:%2: %3").arg(FHost).arg(FPort).arg(ErrnoText(err));
        }
        Close();
        return code;
    }

    QString FHost;
    int FPort;
    int FConnectTimeout;
    int FErrno = 0;
};

} // namespace

// The caller gets only the ITransport interface.
std::unique_ptr<ITransport> MakeTcpTransport(const QString& host, int port, int connectTimeoutMs) {
    return std::make_unique<TcpTransport>(host, port, connectTimeoutMs);
}
