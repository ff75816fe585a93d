#pragma once
// The component's own settings (ledgra.ini in its folder): loaded by every new
// object, written only by the settings dialog (OK) and SaveParams, so values a
// program sets on its object never change another program's connection.

#include "driver/DeviceFacts.h"
#include "driver/ILedgra.h"

namespace LedgraSettings {

// The connection types the component supports (Ledgra::Connection), under
// the names the component's code and the console use.
inline constexpr int kEmbedded = Ledgra::Connection::Embedded;
inline constexpr int kSerial = Ledgra::Connection::Serial;
inline constexpr int kTcp = Ledgra::Connection::Tcp;

// The properties kept in ledgra.ini.
const std::vector<PropertyId>& Persistent();
QString File();
// Defaults of a fresh install, then what ledgra.ini holds.
void Load(ILedgra& object);
// Writes the persistent properties; false, with the file and the reason in
// error, when the file cannot be written.
bool Save(ILedgra& object, QString* error = nullptr);

} // namespace LedgraSettings
