#pragma once
// The register's peripherals as the virtual register models them: the
// receipt presenter with its shutter, the status of the older printer it
// also emulates, the ping of a network address, and the raw commands it
// answers (every other code answers "command not supported").

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class VRStore;

namespace VRPeripherals {
// The answer to a raw command whose first byte is one of the register's
// own codes (Ledgra::RawCommand), with its result code; nullopt for a code
// the register has no command for.
std::optional<int> RawCommand(VRStore& s, const QDateTime& now, const QByteArray& command,
                              QByteArray* answer);
// The host part of a ping address: "http://host:80/x", "host:80" and "host"
// all give "host"; an IPv6 address in brackets gives the address.
QString PingHost(const QString& url);
// The port a ping knocks on: the address's own, else 80.
int PingPort(const QString& url);
} // namespace VRPeripherals
