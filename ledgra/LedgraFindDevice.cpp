/*
 * Finds the port and baud rate where a register answers. Search gets the rate order once from
 * RatesInOrder, then tries each port at each rate through the caller's open and probe functions.
 * Before each try it reports progress to link.next. The first transport whose probe succeeds is
 * returned still open, and every other opened one is closed. Probe is the stock status-request
 * probe.
 */
#include "ledgra/LedgraFindDevice.h"

#include "driver/DeviceFacts.h"
#include "driver/LedgraProtocol.h"

#include <algorithm>

namespace LedgraFindDevice {

// Current 3 gives 3, then the default code, then the rest from 0 up, skipping both. An
// out-of-range current, such as -1, starts at the default.
std::vector<int> RatesInOrder(int current) {
    std::vector<int> rates;
    if (current >= 0 && current < Ledgra::kBaudCodeCount)
        rates.push_back(current);
    if (current != Ledgra::kDefaultBaudCode)
        rates.push_back(Ledgra::kDefaultBaudCode);
    for (int i = 0; i < Ledgra::kBaudCodeCount; ++i)
        if (std::find(rates.begin(), rates.end(), i) == rates.end())
            rates.push_back(i);
    return rates;
}

std::optional<Found> Search(const std::vector<int>& comNumbers, int currentRate, const Link& link) {
    const std::vector<int> rates = RatesInOrder(currentRate);
    const int total = int(comNumbers.size() * rates.size());
    int done = 0;
    for (int com : comNumbers) {
        // With 2 ports and 10 rates, total is 20. If the first port fails to open, done jumps to
        // 10 before the second port.
        const int portEnd = done + int(rates.size());
        for (int rate : rates) {
            if (link.next && !link.next(Step{com, rate, done, total}))
                return std::nullopt;
            int code = 0;
            std::unique_ptr<ITransport> t = link.open(com, rate, &code);
            if (!t)
                break;
            ++done;
            if (link.probe(*t))
                return Found{com, rate, std::move(t)};
            t->Close();
        }
        done = portEnd;
    }
    return std::nullopt;
}

bool Probe(ITransport& link, int timeoutMs, int password) {
    using namespace LedgraProtocol;
    Request req;
    req.kind = FrameKind::MethodRequest;
    req.method = MethodId::GetShortECRStatus;
    req.password = password;
    QByteArray raw;
    if (link.Exchange(Encode(req), timeoutMs, raw) != 0)
        return false;
    const auto answer = DecodeAnswer(raw);
    return answer && answer->kind == FrameKind::MethodAnswer;
}

} // namespace LedgraFindDevice
