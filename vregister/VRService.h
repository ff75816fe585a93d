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
// The older fiscal memory's states that change what the register answers,
// read at once, after a full fiscal report in print has moved on to the
// register's clock: a report in print, the wrong-password lock.
struct TaxState {
    bool reportInPrint = false;
    bool locked = false;
};
TaxState ReadTaxState(VRStore& s);
// What the register answers a method in its present mode instead of doing
// it, or 0: a full report in print answers "printing" to all but its
// interrupt; a wrong tax inspector's password locks the register to all but
// the inspector's methods. The status always answers.
int Refusal(VRStore& s, MethodId id);
// Prints the lines of a full fiscal report that are due by now; the report
// ends with its last line. A result code of the printer, or 0.
int AdvanceFullReport(VRStore& s, const QDateTime& now);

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
