#pragma once
// The print server's side of the component: ports shared by the programs of
// this computer through lock files in the component's folder (one owner a
// port; a waiting client gets the port when the owner lets go; the system
// drops the lock of a process that dies), and the network ping.

#include <QString>
#include <optional>

namespace LedgraPrintServer {

// True when the name is this computer: the only server whose ports the
// component shares (empty, "localhost", "." or a loopback or own address).
bool IsThisComputer(const QString& name);

// The outcome of a ping: the host answered (0), kept silent (1) or cannot be
// reached (2); the time of the answer in milliseconds.
struct TPingResult {
    int result = 1;
    int timeMs = 0;
};
// Host name or address, or a URL whose host is pinged. An ICMP echo when the
// system allows one, else a TCP connection attempt to the URL's port (80 by
// default): a refusal is an answer too. Empty when the host is unknown.
std::optional<TPingResult> Ping(const QString& url, int timeoutMs, QString* host);

} // namespace LedgraPrintServer
