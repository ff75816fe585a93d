// The TCP server.
#include "vregister/VRServer.h"

#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "platform/AddressList.h"
#include "vregister/VirtualRegister.h"

#include <QElapsedTimer>
#include <optional>

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

using namespace LedgraProtocol;
using Platform::ErrnoText;
using VRServe::Wait;

namespace {

// Numeric "host:port" of a peer for log lines; "?" when the address cannot be formatted, as with a
// zeroed address.
QString PeerName(const sockaddr_storage& a) {
    char host[NI_MAXHOST] = {}, port[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return QStringLiteral("?");
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host), QString::fromLatin1(port));
}

// Numeric host without the port: the key of the per-address limit, so connections from one host on
// different ports count together.
QString PeerHost(const sockaddr_storage& a) {
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr,
                      0, NI_NUMERICHOST) != 0)
        return QStringLiteral("?");
    return QString::fromLatin1(host);
}

// IPv4 counts as loopback when its first octet is 127; IPv6 when it is ::1 or a v4-mapped address
// whose IPv4 part starts with 127. Any other family, an unset one included, is not loopback.
bool IsLoopback(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr) >> 24) == 127;
    if (a.ss_family != AF_INET6)
        return false;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// Compares without an early exit, so the time taken tells nothing of the secret.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
    // Unequal sizes already make diff nonzero; the loop runs over a's length and reads b as 0 past
    // its end, e.g. "ab" against "abc" gives 2 ^ 3 = 1, so false.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(quint8(a[i]) ^ quint8(i < b.size() ? b[i] : 0));
    return diff == 0;
}

// The service command a peer may run: its secret line taken off; nullopt when
// the peer may not run service commands.
std::optional<QString> AllowedCommand(QString command, bool loopback, const QByteArray& secret) {
    const QString prefix = QStringLiteral("secret ");
    bool secretOk = false;
    if (command.startsWith(prefix)) {
        // The secret runs to the first newline: "secret abc\nfaults on" gives "abc" and leaves
        // "faults on", while a text with no newline leaves an empty command. An empty configured
        // secret never matches.
        const qsizetype end = command.indexOf(QLatin1Char('\n'));
        const QByteArray given =
            command.mid(prefix.size(), end < 0 ? -1 : end - prefix.size()).trimmed().toUtf8();
        secretOk = !secret.isEmpty() && SameSecret(given, secret);
        command = end < 0 ? QString() : command.mid(end + 1);
    }
    // A loopback peer gets its command back with any secret line stripped, whether that secret
    // matched or not.
    if (loopback || secretOk)
        return command;
    return std::nullopt;
}

} // namespace

VRServer::VRServer(std::shared_ptr<VirtualRegister> reg, Options options)
    : FRegister(std::move(reg)), FOptions(std::move(options)) {}

VRServer::~VRServer() {
    Stop();
}

void VRServer::Log(const QString& text) const {
    VRServe::Log(FOptions.log, text);
}

bool VRServer::Start(QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(FOptions.address).arg(FOptions.port).arg(why);
        return false;
    };
    if (FListen.Valid())
        return fail(QStringLiteral("сервер уже запущен"));
    const Platform::AddressList addresses(FOptions.address, FOptions.port, SOCK_STREAM, AI_PASSIVE);
    if (!addresses.First())
        return fail(addresses.Error());
    Platform::UniqueFd listen;
    // Kept from the last failing socket, bind or listen, so the error tells why the final address
    // failed.
    int lastErrno = EADDRNOTAVAIL;
    // Tries each resolved address in turn and stops at the first that both binds and listens.
    for (const addrinfo* a = addresses.First(); a && !listen.Valid(); a = a->ai_next) {
        Platform::UniqueFd fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.Valid()) {
            lastErrno = errno;
            continue;
        }
        // SO_REUSEADDR lets a restarted daemon bind its port while old connections still sit in
        // TIME_WAIT.
        const int one = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd.Get(), a->ai_addr, a->ai_addrlen) != 0 ||
            ::listen(fd.Get(), SOMAXCONN) != 0) {
            lastErrno = errno;
            continue;
        }
        listen = std::move(fd);
    }
    if (!listen.Valid())
        return fail(ErrnoText(lastErrno));

    // With port 0 the kernel picks the port; getsockname reads it back so Port() reports the real
    // one.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(listen.Get(), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return fail(ErrnoText(errno));
    FPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // Set before the acceptor starts, since AcceptLoop reads FListen from its own thread.
    FListen = std::move(listen);
    if (!FAcceptor.Start([this] { AcceptLoop(); })) {
        const int e = errno;
        // Without a running acceptor the listening socket is dropped, so FListen.Valid() again
        // means the server is running.
        FListen.Reset();
        return fail(ErrnoText(e));
    }
    return true;
}

void VRServer::Stop() {
    // The order matters: stopping the acceptor raises the signal every client's wait also watches,
    // so Reap(true) can join the clients; the listening socket closes last, once no thread polls
    // it.
    FAcceptor.Stop();
    Reap(true);
    FListen.Reset();
}

// Clients whose thread has set done are not counted even before they are reaped; a null host
// counts every address.
int VRServer::ClientCount(const QString& host) const {
    std::lock_guard l(FClientsLock);
    int n = 0;
    for (const Client& c : FClients)
        n += !c.done && (host.isNull() || c.host == host) ? 1 : 0;
    return n;
}

// Takes FClientsLock, then joins and erases finished clients, or all of them when all is true;
// done is the thread's last store, so joining a done client returns at once.
void VRServer::Reap(bool all) {
    std::lock_guard l(FClientsLock);
    for (auto it = FClients.begin(); it != FClients.end();) {
        if (all || it->done) {
            it->thread.join();
            it = FClients.erase(it);
        } else {
            ++it;
        }
    }
}

void VRServer::AcceptLoop() {
    for (;;) {
        // Only the stop signal ends the loop.
        const Wait w = FAcceptor.WaitFor(FListen.Get(), POLLIN, -1);
        if (w == Wait::Stop)
            return;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        Platform::UniqueFd fd(::accept4(FListen.Get(), reinterpret_cast<sockaddr*>(&peer), &len,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.Valid()) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                // Out of descriptors: wait a little rather than spin on poll.
                Log(QStringLiteral("vregisterd: accept: %1").arg(ErrnoText(errno)));
                // With events 0 this waits only for the stop signal or 100 ms.
                FAcceptor.WaitFor(FListen.Get(), 0, 100);
            }
            continue;
        }
        // Reaping first frees the places of finished clients, so they do not count against the
        // limits below.
        Reap(false);
        const QString host = PeerHost(peer);
        // E.g. with maxClients 64 and 64 live clients the 65th is logged and its descriptor left
        // to fd's destructor.
        if (ClientCount() >= FOptions.maxClients) {
            Log(QStringLiteral("vregisterd: подключение %1 отклонено: уже %2 клиентов")
                    .arg(PeerName(peer))
                    .arg(FOptions.maxClients));
            continue;
        }
        if (ClientCount(host) >= FOptions.maxPerAddress) {
            Log(QStringLiteral(
                    "vregisterd: подключение %1 отклонено: уже %2 клиентов с этого адреса")
                    .arg(PeerName(peer))
                    .arg(FOptions.maxPerAddress));
            continue;
        }
        // TCP_NODELAY sends each answer frame at once instead of holding small writes back to join
        // them.
        const int one = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The lock covers the new element until its thread exists, so Reap never meets a client
        // without a thread to join.
        std::lock_guard l(FClientsLock);
        Client& c = FClients.emplace_back();
        c.fd = std::move(fd);
        c.host = host;
        // The thread keeps a reference to its list element; std::list elements keep their address
        // while others are added or erased, and Reap erases this one only after joining it.
        c.thread = std::thread([this, &c] {
            Serve(c);
            // The socket is closed before done is set, so a client counted as finished has already
            // let go of it.
            c.fd.Reset();
            c.done = true;
        });
    }
}

void VRServer::Serve(Client& c) {
    // If getpeername fails the address stays zeroed: the peer is logged as "?" and is not
    // loopback.
    sockaddr_storage peer{};
    socklen_t plen = sizeof peer;
    ::getpeername(c.fd.Get(), reinterpret_cast<sockaddr*>(&peer), &plen);
    const QString who = PeerName(peer);
    auto closed = [&](const QString& why) {
        Log(QStringLiteral("vregisterd: соединение с %1 закрыто: %2").arg(who, why));
    };

    // Writes a whole answer; a client that does not take it in time is dropped.
    auto sendAll = [&](const QByteArray& data) {
        QElapsedTimer t;
        t.start();
        return Platform::WriteAll(
                   c.fd.Get(), data,
                   [&] {
                       // The deadline counts from the start of this answer; the callback returns 1
                       // only when the socket can take more within it, and 0 on timeout, stop or
                       // error. MSG_NOSIGNAL turns a closed peer into an error rather than
                       // SIGPIPE.
                       const int left = Platform::MsLeft(t, FOptions.frameTimeoutMs);
                       return FAcceptor.WaitFor(c.fd.Get(), POLLOUT, left) == Wait::Ready ? 1 : 0;
                   },
                   MSG_NOSIGNAL) == Platform::Written::All;
    };

    QByteArray buf;
    QElapsedTimer frameStart;
    char chunk[16384];
    for (;;) {
        // Answer every complete frame that has arrived, in order.
        for (;;) {
            qsizetype size = 0;
            // ScanFrame tells whether buf starts with a whole frame and how long it is; nothing
            // leaves buf until that frame is answered.
            const Scan scan = ScanFrame(buf, &size);
            if (scan == Scan::Bad) {
                closed(QStringLiteral("неверный кадр"));
                return;
            }
            if (scan == Scan::NeedMore)
                break;
            QString error;
            auto req = DecodeRequest(QByteArrayView(buf).first(size), &error);
            if (!req) {
                // The header (length included) is not to be trusted either, so
                // the stream cannot go on: say why, then hang up.
                Answer a;
                a.code = int(RC::ProtocolError);
                sendAll(Encode(a));
                closed(QStringLiteral("неверный кадр: %1").arg(error));
                return;
            }
            if (req->kind == FrameKind::ServiceRequest) {
                const auto command =
                    AllowedCommand(req->command, IsLoopback(peer), FOptions.serviceSecret);
                if (!command) {
                    Answer a;
                    a.kind = FrameKind::ServiceAnswer;
                    a.code = int(RC::ServiceRefused);
                    Log(QStringLiteral("vregisterd: служебная команда от %1 отклонена").arg(who));
                    if (!sendAll(Encode(a)))
                        return;
                    // A refused service command costs only its own frame; the connection keeps
                    // serving.
                    buf.remove(0, size);
                    continue;
                }
                req->command = *command;
            }
            // The handler's delay function sleeps ms and returns true only when the whole time
            // passed, false once stop is signalled.
            const auto answer = FRegister->Handle(
                *req, [this](int ms) { return FAcceptor.WaitFor(-1, 0, ms) == Wait::Timeout; });
            if (!answer)
                return; // an injected drop: the peer hears nothing
            if (!sendAll(Encode(*answer)))
                return;
            buf.remove(0, size);
            // Leftover bytes belong to the next frame, whose frame timeout starts now.
            if (!buf.isEmpty())
                frameStart.start();
        }

        // Between frames the idle timeout runs, inside one the frame timeout.
        const bool idle = buf.isEmpty();
        // While idle the clock restarts on every wait, so the idle timeout counts from the last
        // answer or the last pass through this loop.
        if (idle)
            frameStart.start();
        const int limit = idle ? FOptions.idleTimeoutMs : FOptions.frameTimeoutMs;
        // A limit of 0 waits without end; otherwise e.g. a 10000 ms frame timeout with 4000 ms
        // gone leaves 6000 ms.
        const int left = limit > 0 ? Platform::MsLeft(frameStart, limit) : -1;
        switch (FAcceptor.WaitFor(c.fd.Get(), POLLIN, left)) {
        case Wait::Ready:
            break;
        case Wait::Timeout:
            closed(idle ? QStringLiteral("клиент молчал %1 мс").arg(FOptions.idleTimeoutMs)
                        : QStringLiteral("кадр не получен полностью за %1 мс")
                              .arg(FOptions.frameTimeoutMs));
            return;
        case Wait::Stop:
            return;
        case Wait::Error:
            return;
        }
        // The socket is non-blocking: EAGAIN or EINTR just goes round the loop again.
        const ssize_t n = ::recv(c.fd.Get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            // The first byte into an empty buffer starts the frame timeout.
            if (buf.isEmpty())
                frameStart.start();
            buf.append(chunk, n);
        } else if (n == 0) {
            if (!buf.isEmpty())
                closed(QStringLiteral("клиент отключился посреди кадра"));
            return;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (!buf.isEmpty())
                closed(QStringLiteral("клиент отключился посреди кадра: %1").arg(ErrnoText(errno)));
            return;
        }
    }
}
