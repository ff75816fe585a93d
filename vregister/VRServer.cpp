// The TCP server.
#include "vregister/VRServer.h"

#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "platform/AddressList.h"
#include "vregister/VirtualRegister.h"

#include <QElapsedTimer>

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

QString PeerName(const sockaddr_storage& a) {
    char host[NI_MAXHOST] = {}, port[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return QStringLiteral("?");
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host), QString::fromLatin1(port));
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
    int lastErrno = EADDRNOTAVAIL;
    for (const addrinfo* a = addresses.First(); a && !listen.Valid(); a = a->ai_next) {
        Platform::UniqueFd fd(
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.Valid()) {
            lastErrno = errno;
            continue;
        }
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

    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(listen.Get(), reinterpret_cast<sockaddr*>(&bound), &len) != 0)
        return fail(ErrnoText(errno));
    FPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    FListen = std::move(listen);
    if (!FAcceptor.Start([this] { AcceptLoop(); })) {
        const int e = errno;
        FListen.Reset();
        return fail(ErrnoText(e));
    }
    return true;
}

void VRServer::Stop() {
    FAcceptor.Stop();
    Reap(true);
    FListen.Reset();
}

int VRServer::ClientCount() const {
    std::lock_guard l(FClientsLock);
    int n = 0;
    for (const Client& c : FClients)
        n += c.done ? 0 : 1;
    return n;
}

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
                FAcceptor.WaitFor(FListen.Get(), 0, 100);
            }
            continue;
        }
        Reap(false);
        if (ClientCount() >= FOptions.maxClients) {
            Log(QStringLiteral("vregisterd: подключение %1 отклонено: уже %2 клиентов")
                    .arg(PeerName(peer))
                    .arg(FOptions.maxClients));
            continue;
        }
        const int one = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard l(FClientsLock);
        Client& c = FClients.emplace_back();
        c.fd = std::move(fd);
        c.thread = std::thread([this, &c] {
            Serve(c);
            c.fd.Reset();
            c.done = true;
        });
    }
}

void VRServer::Serve(Client& c) {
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
            const Scan scan = ScanFrame(buf, &size);
            if (scan == Scan::Bad) {
                closed(QStringLiteral("неверный кадр"));
                return;
            }
            if (scan == Scan::NeedMore)
                break;
            QString error;
            const auto req = DecodeRequest(QByteArrayView(buf).first(size), &error);
            if (!req) {
                // The header (length included) is not to be trusted either, so
                // the stream cannot go on: say why, then hang up.
                Answer a;
                a.code = int(RC::ProtocolError);
                sendAll(Encode(a));
                closed(QStringLiteral("неверный кадр: %1").arg(error));
                return;
            }
            const auto answer = FRegister->Handle(*req);
            if (!answer)
                return; // an injected drop: the peer hears nothing
            if (!sendAll(Encode(*answer)))
                return;
            buf.remove(0, size);
            if (!buf.isEmpty())
                frameStart.start();
        }

        const int left = buf.isEmpty() ? -1 : Platform::MsLeft(frameStart, FOptions.frameTimeoutMs);
        switch (FAcceptor.WaitFor(c.fd.Get(), POLLIN, left)) {
        case Wait::Ready:
            break;
        case Wait::Timeout:
            closed(
                QStringLiteral("кадр не получен полностью за %1 мс").arg(FOptions.frameTimeoutMs));
            return;
        case Wait::Stop:
            return;
        case Wait::Error:
            return;
        }
        const ssize_t n = ::recv(c.fd.Get(), chunk, sizeof chunk, 0);
        if (n > 0) {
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
