/*
 * Serves the print server methods for this computer only: ports are shared between processes
 * through per-port lock files, not over the network. The lock the object holds lives in FPortLock,
 * with its port number in FLockedCom. ServerConnect sets FServerConnected and ServerDisconnect
 * clears it.
 */
#include "ledgra/LedgraPrintServer.h"

#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "platform/PortLock.h"
#include "platform/Translation.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>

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

} // namespace LedgraPrintServer

using P = PropertyId;

int TLedgraComponent::PrintServer(MethodId id, QString* description) {
    // ComNumber is read for every method, but only the port methods use it.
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
        // Disconnecting also gives up any port this object holds.
        FPortLock.Release();
        FLockedCom = 0;
        FServerConnected = false;
        return 0;
    case MethodId::LockPort: {
        if (com < 1 || com > 256)
            return int(RC::BadPortNumber);
        // Locking the port already held succeeds at once. Locking another port first releases the
        // current one, so an object holds at most one port.
        if (FPortLock.Held() && FLockedCom == com)
            return 0; // already this object's
        FPortLock.Release();
        FLockedCom = 0;
        // The owner may be about to let go: wait for it up to the timeout.
        QElapsedTimer t;
        t.start();
        // Timeout bounds the wait, and 0 or a negative value means a single try. Tries come every
        // 20, so a timeout of 100 gives about six tries before PortBusy.
        const int wait = std::max(Value(P::Timeout).toInt(), 0);
        for (;;) {
            // Each try opens the lock file without waiting; a lock that was not taken is dropped
            // at the end of the iteration.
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
        // AdminUnlockPort breaks the lock of one port and AdminUnlockPorts the locks of all ports.
        // This object's own hold is dropped when it held that port, and AdminUnlockPorts drops it
        // in every case.
        if (id == MethodId::AdminUnlockPort && (com < 1 || com > 256))
            return int(RC::BadPortNumber);
        const bool ok = id == MethodId::AdminUnlockPort ? Platform::BreakPortLock(com)
                                                        : Platform::BreakPortLocks();
        if (FLockedCom == com || id == MethodId::AdminUnlockPorts) {
            FPortLock.Release();
            FLockedCom = 0;
        }
        // The object's own state is cleared even when breaking the lock fails.
        return ok ? 0 : int(RC::LockFolderError);
    }
    default:
        return int(RC::VirtualNotSupported);
    }
}
