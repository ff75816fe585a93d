#pragma once
// Announces a register on the network by UDP, as registers do for the
// wizard's network search: every intervalMs one datagram
//   "SN=<serial>;IP=<address>; port=<TCP port>"
// to host:port. The serial is read from the register at each announcement.

#include "driver/DeviceFacts.h"
#include "vregister/VRServeSupport.h"

#include <QByteArray>
#include <QString>
#include <memory>

class VirtualRegister;
struct sockaddr_storage;

class VRAnnouncer {
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        int port = Ledgra::kAnnouncePort;
        int intervalMs = 2000;
        QString address; // the address announced (where the TCP server listens)
        int tcpPort = 0;
    };

    VRAnnouncer(std::shared_ptr<VirtualRegister> reg, Options options);
    ~VRAnnouncer();
    VRAnnouncer(const VRAnnouncer&) = delete;
    VRAnnouncer& operator=(const VRAnnouncer&) = delete;

    bool Start(QString* error);
    void Stop();

    // The datagram's text.
    static QByteArray Datagram(const QString& serial, const QString& address, int tcpPort);

private:
    void Run();

    std::shared_ptr<VirtualRegister> FRegister;
    Options FOptions;
    Platform::UniqueFd FSocket;
    std::unique_ptr<sockaddr_storage> FTarget;
    unsigned FTargetLen = 0;
    VRServe::Worker FWorker;
};
