// The UDP announcement.
#include "vregister/VRAnnouncer.h"

#include "vregister/VRState.h"
#include "vregister/VirtualRegister.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

VRAnnouncer::VRAnnouncer(std::shared_ptr<VirtualRegister> reg, Options options)
    : FRegister(std::move(reg)), FOptions(std::move(options)) {}

VRAnnouncer::~VRAnnouncer() {
    Stop();
}

QByteArray VRAnnouncer::Datagram(const QString& serial, const QString& address, int tcpPort) {
    // The reader takes the text three characters after "SN" and "IP" up to
    // the next ";", and the port five characters after "port" to the end;
    // between the address and "port" it skips the ";" and one more
    // character: the blank.
    return QStringLiteral("SN=%1;IP=%2; port=%3").arg(serial, address).arg(tcpPort).toLatin1();
}

bool VRAnnouncer::Start(QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(FOptions.host).arg(FOptions.port).arg(why);
        FSocket.Reset();
        return false;
    };
    if (FSocket.Valid()) {
        if (error)
            *error = QStringLiteral("%1:%2: уже запущено").arg(FOptions.host).arg(FOptions.port);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const QByteArray service = QByteArray::number(FOptions.port);
    const int gai =
        ::getaddrinfo(FOptions.host.toUtf8().constData(), service.constData(), &hints, &list);
    if (gai != 0)
        return fail(QString::fromLocal8Bit(gai_strerror(gai)));
    FSocket.Reset(::socket(list->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!FSocket.Valid()) {
        const int e = errno;
        ::freeaddrinfo(list);
        return fail(Platform::ErrnoText(e));
    }
    const int one = 1;
    ::setsockopt(FSocket.Get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    FTarget = std::make_unique<sockaddr_storage>();
    std::memcpy(FTarget.get(), list->ai_addr, list->ai_addrlen);
    FTargetLen = unsigned(list->ai_addrlen);
    ::freeaddrinfo(list);
    if (!FWorker.Start([this] { Run(); }))
        return fail(Platform::ErrnoText(errno));
    return true;
}

void VRAnnouncer::Stop() {
    FWorker.Stop();
    FSocket.Reset();
}

void VRAnnouncer::Run() {
    do {
        QString serial;
        try {
            FRegister->WithStore([&](VRStore& s) { serial = VRState::SerialNumber(s); });
        } catch (const EStore&) {
            serial.clear(); // the register is busy: announce next time
        }
        if (!serial.isEmpty()) {
            const QByteArray d = Datagram(serial, FOptions.address, FOptions.tcpPort);
            ::sendto(FSocket.Get(), d.constData(), size_t(d.size()), 0,
                     reinterpret_cast<const sockaddr*>(FTarget.get()), socklen_t(FTargetLen));
        }
    } while (FWorker.WaitFor(-1, 0, FOptions.intervalMs) == VRServe::Wait::Timeout);
}
