// A TCP peer's answer stream comes in chunks of any size: the component reads
// it as its TCP link does (scan, then decode one whole answer), and a frame
// is never taken for damaged while its bytes are still coming.
#include "driver/LedgraProtocol.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

using namespace LedgraProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Bytes in(data, size);
    const int chunk = 1 + in.U8() % 97;
    const QByteArray stream = in.Rest();
    QByteArray buf;
    qsizetype pos = 0;
    while (pos < stream.size()) {
        buf.append(stream.mid(pos, chunk));
        pos += chunk;
        qsizetype frameSize = 0;
        const Scan scan = ScanFrame(buf, &frameSize);
        if (scan == Scan::NeedMore)
            continue;
        if (scan == Scan::Bad)
            return 0; // the link reports a protocol error and closes
        if (frameSize < kHeaderSize + kTrailerSize || frameSize > buf.size())
            std::abort();
        // Every shorter start of a whole frame is one to wait for.
        for (qsizetype n = 0; n < frameSize; n += 1 + n / 8) {
            qsizetype ignored = 0;
            if (ScanFrame(QByteArrayView(buf).first(n), &ignored) != Scan::NeedMore)
                std::abort();
        }
        if (frameSize != buf.size())
            return 0; // bytes past the answer: out of step, a protocol error
        if (const auto answer = DecodeAnswer(buf)) {
            if (!DecodeAnswer(Encode(*answer)))
                std::abort();
        }
        buf.clear(); // the next exchange
    }
    return 0;
}
