// ports.ini is shared by processes and people: any file gives a map with one
// device for each COM number, in order.
#include "fuzz/FuzzSupport.h"
#include "platform/PortMap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::DataDir();
    Fuzz::WriteFile(Platform::PortMapFile(), Fuzz::AsBytes(data, size));
    int last = 0;
    for (const Platform::PortEntry& e : Platform::PortMap()) {
        if (e.comNumber <= last || e.device.isEmpty() ||
            Platform::PortDevice(e.comNumber) != e.device)
            std::abort();
        last = e.comNumber;
    }
    const int free = Platform::FreeComNumber(Platform::kFirstOwnedComNumber);
    if (free < Platform::kFirstOwnedComNumber || !Platform::PortDevice(free).isEmpty())
        std::abort();
    return 0;
}
