#pragma once
// What a program includes to use the driver component: the typed facade over
// the component's properties and methods, and its creation. Build against it
// with `pkg-config --cflags --libs ledgra`.

#include "driver/ComponentFactory.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"

namespace Ledgra {
// Makes the component's class known to Platform::CreateComponent; call once.
void RegisterComponentClass();
} // namespace Ledgra
