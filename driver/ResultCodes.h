#pragma once
// Named result codes and their descriptions (LedgraResultCodes.def).

#include <QString>

enum class RC : int {
#define LEDGRA_RESULT(Code, Name, Text) Name = Code,
#include "driver/LedgraResultCodes.def"
};

namespace Ledgra {
// The description of a code; codes the table lacks get a generic text that
// names the code.
QString ResultText(int code);
// The description the component shows: ResultText in the language the
// program selected (the component's catalogue). The register answers
// ResultText itself.
QString ResultDescription(int code);
// True when the table has a text of its own for the code.
bool HasResultText(int code);
// The register still prints an earlier document (RC::Printing,
// RC::ReceiptBufferFull): the caller waits and tries again.
constexpr bool IsPrintingBusy(int code) {
    return code == int(RC::Printing) || code == int(RC::ReceiptBufferFull);
}
} // namespace Ledgra
