// The register's service commands are text from a person or a script: any
// line gives an answer, and the register still answers a method call after
// whatever the line injected.
#include "driver/LedgraProtocol.h"
#include "fuzz/FuzzSupport.h"
#include "vregister/VirtualRegister.h"

#include <cstdlib>

using namespace LedgraProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static VirtualRegister reg(dir.filePath(QStringLiteral("fuzz.db")));
    const QString text = QString::fromUtf8(Fuzz::AsBytes(data, size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const Answer a = reg.Service(line);
        if (a.kind != FrameKind::ServiceAnswer || !DecodeAnswer(Encode(a)))
            std::abort();
        Request status;
        status.method = MethodId::GetECRStatus;
        status.password = 30;
        // An injected delay passes at once; a drop answers nothing.
        const auto answer = reg.Handle(status, [](int) { return true; });
        if (answer && !DecodeAnswer(Encode(*answer)))
            std::abort();
    }
    return 0;
}
