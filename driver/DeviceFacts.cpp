/*
 * Converts baud-rate codes to rates through the platform table, and converts rates back to codes
 * by scanning codes 0..9.
 */
#include "driver/DeviceFacts.h"

#include "platform/SerialPorts.h"

namespace Ledgra {

int BaudRateOfCode(int code) {
    return Platform::BaudRateOfCode(code);
}

int BaudCodeOfRate(int bitsPerSecond) {
    for (int code = 0; code < kBaudCodeCount; ++code)
        if (BaudRateOfCode(code) == bitsPerSecond)
            return code;
    return -1;
}

} // namespace Ledgra
