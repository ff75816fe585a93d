#pragma once
// The print server's side of the component: ports shared by the programs of
// this computer through lock files in the component's folder (one owner a
// port; a waiting client gets the port when the owner lets go; the system
// drops the lock of a process that dies).

#include <QString>

namespace LedgraPrintServer {

// True when the name is this computer: the only server whose ports the
// component shares (empty, "localhost", "." or a loopback or own address).
bool IsThisComputer(const QString& name);

} // namespace LedgraPrintServer
