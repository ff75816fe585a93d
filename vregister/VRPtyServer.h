#pragma once
// Serves a virtual register on a pseudo-terminal, as a register on a serial
// wire: the client opens the slave side (Path()) like any tty. A request is
// answered only when the speed the client set on its tty is the port's rate
// (tcgetattr on the master reads the termios of the slave, checked for every
// frame); at another rate the register hears noise and stays silent. The
// server keeps a descriptor of the slave open itself, so a client closing its
// side never hangs the master up: the next client is served the same way.

#include "vregister/VRServeSupport.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class VirtualRegister;

namespace VRPty {
// Takes the first whole frame off the front of what the line brought,
// dropping the noise before it; nothing while the frame is still incomplete.
std::optional<QByteArray> TakeFrame(QByteArray& buf);
} // namespace VRPty

class VRPtyServer {
public:
    struct Options {
        // The rate code (Ledgra::BaudRateOfCode) the port answers at; -1:
        // the register's own serial rate, as its state says at each frame.
        int baudCode = -1;
        // The bytes of a frame come in one go: a half frame followed by this
        // long a pause is line noise and dropped.
        int gapMs = 500;
        VRServe::LogFn log; // stderr when empty
    };

    VRPtyServer(std::shared_ptr<VirtualRegister> reg, Options options);
    ~VRPtyServer();
    VRPtyServer(const VRPtyServer&) = delete;
    VRPtyServer& operator=(const VRPtyServer&) = delete;

    // Opens the pty and starts serving; false with a reason on failure.
    bool Start(QString* error);
    // Stops serving and closes the pty. Safe to call twice.
    void Stop();
    // The slave's path (/dev/pts/N) clients open.
    QString Path() const { return FPath; }

private:
    void Serve();
    void Log(const QString& text) const;
    bool RateMatches();

    std::shared_ptr<VirtualRegister> FRegister;
    Options FOptions;
    Platform::UniqueFd FMaster;
    Platform::UniqueFd FSlave; // kept open: the master never sees a hang-up
    QString FPath;
    VRServe::Worker FWorker;
};
