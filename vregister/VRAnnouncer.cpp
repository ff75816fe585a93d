// The UDP announcement.
#include "vregister/VRAnnouncer.h"

#include "platform/AddressList.h"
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
    const Platform::AddressList addresses(FOptions.host, FOptions.port, SOCK_DGRAM);
    const addrinfo* target = addresses.First();
    if (!target)
        return fail(addresses.Error());
    FSocket.Reset(::socket(target->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!FSocket.Valid())
        return fail(Platform::ErrnoText(errno));
    const int one = 1;
    ::setsockopt(FSocket.Get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    FTarget = std::make_unique<sockaddr_storage>();
    std::memcpy(FTarget.get(), target->ai_addr, target->ai_addrlen);
    FTargetLen = unsigned(target->ai_addrlen);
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
