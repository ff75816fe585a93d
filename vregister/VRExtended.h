#pragma once
// The register's extended commands (six raw bytes beginning FE) and the
// extended query of the fiscal storage's non-clearable sums.

#include <QByteArray>
#include <QDateTime>
#include <optional>

class VRStore;

namespace VRExtended {
// The answer code of an extended command, its data in *answer; nullopt for
// bytes that are none of them (another module may know them). An extended
// command the register does not know answers NotSupported.
std::optional<int> RawCommand(VRStore& s, const QDateTime& now, const QByteArray& command,
                              QByteArray* answer);
// While the register sits in its firmware loader it answers nothing.
bool InLoader(VRStore& s, const QDateTime& now);
// How long the loader keeps the link down after the loader command.
inline constexpr int kLoaderSeconds = 5;
} // namespace VRExtended
