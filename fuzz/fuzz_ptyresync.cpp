// The pty hears whatever a client at any rate sends: the server skips noise
// to the next whole frame, takes only whole frames and never stalls on bytes
// it has.
#include "driver/LedgraProtocol.h"
#include "fuzz/FuzzSupport.h"
#include "vregister/VRPtyServer.h"

#include <cstdlib>

using namespace LedgraProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Bytes in(data, size);
    const int chunk = 1 + in.U8() % 61;
    const QByteArray stream = in.Rest();
    QByteArray buf;
    for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
        buf.append(stream.mid(pos, chunk));
        for (;;) {
            const qsizetype before = buf.size();
            const auto frame = VRPty::TakeFrame(buf);
            if (!frame)
                break;
            qsizetype frameSize = 0;
            if (ScanFrame(*frame, &frameSize) != Scan::Complete || frameSize != frame->size() ||
                buf.size() > before - frame->size())
                std::abort();
        }
        // What is left is the start of a frame still coming (or nothing).
        qsizetype ignored = 0;
        if (!buf.isEmpty() && ScanFrame(buf, &ignored) != Scan::NeedMore)
            std::abort();
    }
    return 0;
}
