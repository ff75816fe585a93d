#pragma once
// Serves a virtual register over TCP: one thread accepts, one thread per
// client reads request frames and writes the answers. A client that sends a
// bad frame, leaves a frame unfinished too long, or stays silent past the
// idle timeout loses its own connection only.

#include "vregister/VRServeSupport.h"

#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class VirtualRegister;

class VRServer {
public:
    struct Options {
        QString address = QStringLiteral("127.0.0.1");
        int port = 0; // 0: any free port
        int maxClients = 64;
        // Connections from one address: one host cannot take every place.
        int maxPerAddress = 16;
        // A connection that sends nothing this long is closed, so idle
        // clients cannot hold the places for ever (the component reconnects
        // on its next call without losing it).
        int idleTimeoutMs = 60000; // 0: never
        // The register's service commands (faults, fn-replace, clock) come
        // from this computer only, or, when a secret is set, also from
        // another one whose command starts with the line "secret SECRET".
        QByteArray serviceSecret;
        // A frame must be complete this long after its first byte.
        int frameTimeoutMs = 10000;
        // Reports of closed connections; stderr when empty. Called from the
        // client threads.
        std::function<void(const QString&)> log;
    };

    VRServer(std::shared_ptr<VirtualRegister> reg, Options options);
    ~VRServer();
    VRServer(const VRServer&) = delete;
    VRServer& operator=(const VRServer&) = delete;

    // Binds and starts accepting; false with a reason on failure.
    bool Start(QString* error);
    // Closes every connection and joins every thread. Safe to call twice.
    void Stop();

    int Port() const { return FPort; }
    QString Address() const { return FOptions.address; }
    // Open connections, of one peer address when host is given.
    int ClientCount(const QString& host = QString()) const;

private:
    struct Client {
        Platform::UniqueFd fd;
        QString host; // the peer's address, without the port
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void AcceptLoop();
    void Serve(Client& c);
    void Log(const QString& text) const;
    void Reap(bool all);

    std::shared_ptr<VirtualRegister> FRegister;
    Options FOptions;
    Platform::UniqueFd FListen;
    int FPort = 0;
    // Its stop signal ends the clients' waits as well.
    VRServe::Worker FAcceptor;
    mutable std::mutex FClientsLock;
    std::list<Client> FClients;
};
