#pragma once
// The register's firmware: the version it runs (its profile's until an update
// installs another), the update received block by block, the boot loader,
// and the reboot that follows an update or a command.

#include "vregister/VirtualRegister.h"

#include <QDate>
#include <QString>

namespace VRFirmware {

struct Version {
    QString version;
    int build = 0;
    QDate date;
};
// What GetECRStatus reports.
Version Current(VRStore& s);
// The boot loader's version text.
QString LoaderVersion(VRStore& s);

// Reboots the register: an open receipt is cancelled, the print state is
// cleared, and the register is silent for a few seconds.
int Reboot(VRContext& c);
// How long a reboot keeps the register silent.
inline constexpr int kRebootMs = 3000;
// True while a reboot runs: the request goes unanswered.
bool Rebooting(VRStore& s);

void AddHandlers(VRHandlerTable& t);

} // namespace VRFirmware
