#pragma once
// The modules of the virtual register; each adds the handlers of its methods.
// A device method without a handler answers VirtualNotSupported.

#include "vregister/VirtualRegister.h"

namespace VRStatus {
void AddHandlers(VRHandlerTable& t); // connection, status, metrics, serial number
}
namespace VRTables {
void AddHandlers(VRHandlerTable& t); // device tables
}
namespace VRModel {
void AddHandlers(VRHandlerTable& t); // model parameters, error descriptions
}
namespace VRPrinter {
void AddHandlers(VRHandlerTable& t); // the printer, its paper tape and fonts
}
namespace VRTotals {
void AddHandlers(VRHandlerTable& t); // cash and operation registers, wares
}
namespace VRReceipt {
void AddHandlers(VRHandlerTable& t); // receipts, cash moves, tags, reports
}
namespace VRFiscal {
void AddHandlers(VRHandlerTable& t); // the fiscal storage: life cycle, registration, documents
}
namespace VRMarking {
void AddHandlers(VRHandlerTable& t); // marking codes, their checks and sale notifications
}
namespace VRDocuments {
void AddHandlers(VRHandlerTable& t); // documents as TLV, tickets, the archive export
}
namespace VRGraphics {
void AddHandlers(VRHandlerTable& t); // graphics memory, barcodes, 2D codes, dot lines
}
namespace VRExtended {
void AddHandlers(VRHandlerTable& t); // extended non-clearable sums (after the receipt's)
}
namespace VRDump {
void AddHandlers(VRHandlerTable& t); // memory dumps
}
namespace VRPeripherals {
void AddHandlers(VRHandlerTable& t); // presenter, older printer's status, ping; wraps the status
}
namespace VRService {
void AddHandlers(
    VRHandlerTable& t); // clock, programming, resets, drawer, SD card, key, tax inspector
}
namespace VRFirmware {
void AddHandlers(VRHandlerTable& t); // firmware update, boot loader, reboot
}
