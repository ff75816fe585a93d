#pragma once
// Service functions of the virtual register: the clock, factory programming
// of the decimal point and the service password, the resets, the drawers, the
// SD card and the authorisation key; and the older fiscal memory's tax
// inspector functions (VRServiceTax.cpp).

#include "vregister/VirtualRegister.h"

#include <QStringList>
#include <optional>

namespace VRService {

void AddHandlers(VRHandlerTable& t);

// Methods whose password is the tax inspector's, not an operator's: the
// handler checks it against the fiscal memory.
bool TaxMethod(MethodId id);
// True while a wrong tax inspector's password locks the register and the
// method is neither the status nor one of the inspector's.
bool LockedOut(VRStore& s, MethodId id);

// The older fiscal memory keeps every shift it closes, with its sums.
void RecordShift(VRStore& s, int number, const QDateTime& closed);

// Formatting the SD card (the extended command FE 04) empties it.
void FormatSdCard(VRStore& s);

// Service commands ("drawer-close"); nullopt for another command.
struct ServiceResult {
    bool ok = true;
    QString text;
};
std::optional<ServiceResult> Service(VRStore& s, const QStringList& words);
QString ServiceHelp();

} // namespace VRService

namespace VRServiceTax {
void AddHandlers(VRHandlerTable& t);
}
