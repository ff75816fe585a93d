#include "ledgra/LedgraPrintServer.h"

#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "platform/PortLock.h"
#include "platform/Translation.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LedgraPrintServer {

bool IsThisComputer(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") ||
        n.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        n.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(n);
    return !a.isNull() && a.isLoopback();
}

namespace {

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

quint16 Checksum(const unsigned char* data, size_t size) {
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

int Remaining(const QElapsedTimer& t, int timeoutMs) {
    return int(std::max<qint64>(0, timeoutMs - t.elapsed()));
}

// An echo request and its answer over an ICMP socket; nullopt when the
// system gives no such socket to this process.
std::optional<TPingResult> IcmpPing(const sockaddr_in& to, int timeoutMs) {
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0)
        return std::nullopt;
    const TFd sock(fd);
    static std::atomic<quint16> sequence{0};
    const quint16 seq = ++sequence;
    const quint16 ident = quint16(::getpid());
    unsigned char packet[16] = {ICMP_ECHO, 0,   0,   0,   0,   0,   0,   0,
                                'v',       'e', 'x', 'a', 'p', 'i', 'n', 'g'};
    packet[4] = quint8(ident >> 8);
    packet[5] = quint8(ident);
    packet[6] = quint8(seq >> 8);
    packet[7] = quint8(seq);
    const quint16 sum = Checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);
    QElapsedTimer t;
    t.start();
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
        0)
        return TPingResult{2, 0};
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int left = Remaining(t, timeoutMs);
        const int rc = ::poll(&p, 1, left);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return TPingResult{1, int(t.elapsed())};
        unsigned char answer[1500];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        size_t at = 0;
        if (raw)
            at = size_t(answer[0] & 0x0F) * 4; // the IP header comes first
        if (size_t(n) < at + 8 || from.sin_addr.s_addr != to.sin_addr.s_addr)
            continue;
        const unsigned char* icmp = answer + at;
        const quint16 gotSeq = quint16(icmp[6] << 8 | icmp[7]);
        const quint16 gotId = quint16(icmp[4] << 8 | icmp[5]);
        // A datagram socket's kernel chooses the identifier itself.
        if (icmp[0] == ICMP_ECHOREPLY && gotSeq == seq && (!raw || gotId == ident))
            return TPingResult{0, int(t.elapsed())};
        if (icmp[0] == ICMP_DEST_UNREACH)
            return TPingResult{2, int(t.elapsed())};
    }
}

// A TCP connection attempt: accepted or refused, the host answered.
TPingResult TcpPing(sockaddr_in to, int port, int timeoutMs) {
    to.sin_port = htons(quint16(port));
    const TFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return {2, 0};
    QElapsedTimer t;
    t.start();
    int rc = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    int err = rc == 0 ? 0 : errno;
    if (err == EINPROGRESS) {
        pollfd p{sock.get(), POLLOUT, 0};
        do {
            rc = ::poll(&p, 1, Remaining(t, timeoutMs));
        } while (rc < 0 && errno == EINTR);
        if (rc <= 0)
            return {1, int(t.elapsed())};
        socklen_t len = sizeof err;
        ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len);
    }
    if (err == 0 || err == ECONNREFUSED)
        return {0, int(t.elapsed())};
    return {err == ETIMEDOUT ? 1 : 2, int(t.elapsed())};
}

} // namespace

std::optional<TPingResult> Ping(const QString& url, int timeoutMs, QString* hostOut) {
    QString host = url.trimmed();
    int port = 80;
    if (host.contains(QLatin1String("://"))) {
        const QUrl u(host);
        host = u.host();
        port = u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
    }
    if (hostOut)
        *hostOut = host;
    if (host.isEmpty())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    sockaddr_in to{};
    std::memcpy(&to, found->ai_addr, sizeof to);
    ::freeaddrinfo(found);
    if (auto r = IcmpPing(to, timeoutMs))
        return r;
    return TcpPing(to, port, timeoutMs);
}

} // namespace LedgraPrintServer

using P = PropertyId;

int TLedgraComponent::PrintServer(MethodId id, QString* description) {
    const int com = Value(P::ComNumber).toInt();
    switch (id) {
    case MethodId::ServerConnect: {
        const QString name = Value(P::ComputerName).toString();
        if (!LedgraPrintServer::IsThisComputer(name)) {
            *description = QStringLiteral("%1 (%2)").arg(
                Ledgra::ResultDescription(int(RC::ServerUnavailable)), name);
            return int(RC::ServerUnavailable);
        }
        FServerConnected = true;
        return 0;
    }
    case MethodId::ServerDisconnect:
        if (!FServerConnected)
            return int(RC::ServerNotConnected);
        FPortLock.Release();
        FLockedCom = 0;
        FServerConnected = false;
        return 0;
    case MethodId::LockPort: {
        if (com < 1 || com > 256)
            return int(RC::BadPortNumber);
        if (FPortLock.Held() && FLockedCom == com)
            return 0; // already this object's
        FPortLock.Release();
        FLockedCom = 0;
        // The owner may be about to let go: wait for it up to the timeout.
        QElapsedTimer t;
        t.start();
        const int wait = std::max(Value(P::Timeout).toInt(), 0);
        for (;;) {
            Platform::FileLock lock(Platform::PortLockFile(com), /*wait=*/false);
            if (lock.Locked()) {
                FPortLock = std::move(lock);
                FLockedCom = com;
                return 0;
            }
            if (t.elapsed() >= wait)
                return int(RC::PortBusy);
            QThread::msleep(20);
        }
    }
    case MethodId::UnlockPort:
        FPortLock.Release();
        FLockedCom = 0;
        return 0;
    case MethodId::AdminUnlockPort:
    case MethodId::AdminUnlockPorts: {
        if (id == MethodId::AdminUnlockPort && (com < 1 || com > 256))
            return int(RC::BadPortNumber);
        const bool ok = id == MethodId::AdminUnlockPort ? Platform::BreakPortLock(com)
                                                        : Platform::BreakPortLocks();
        if (FLockedCom == com || id == MethodId::AdminUnlockPorts) {
            FPortLock.Release();
            FLockedCom = 0;
        }
        return ok ? 0 : int(RC::LockFolderError);
    }
    case MethodId::Ping: {
        QString host;
        const auto r = LedgraPrintServer::Ping(Value(P::URL).toString(), ExchangeTimeout(), &host);
        if (!r) {
            *description = QStringLiteral("%1: \"%2\"")
                               .arg(Ledgra::ResultDescription(int(RC::HostNotFound)), host);
            return int(RC::HostNotFound);
        }
        Store(P::PingResult, r->result);
        Store(P::PingTime, r->timeMs);
        return 0;
    }
    default:
        return int(RC::VirtualNotSupported);
    }
}
