// parse_gs1 over a mix of real-looking codes (EAN-13, ITF-14, DataMatrix
// codes of tobacco, dairy, shoes and medicines with their crypto-tails)
// against a plain memchr scan for GS over the same bytes (goal: at most 5x).
#include "bench/BenchTiming.h"
#include "common/gs1/untGS1.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUp = 3;
constexpr int kBatches = 9;
constexpr int kRuns = 2000;

// Keeps the compiler from dropping the work.
volatile unsigned gSink = 0;

std::string Gs(std::string s) {
    for (char& c : s)
        if (c == '~')
            c = GS1::kGS;
    return s;
}

const std::vector<std::string>& Codes() {
    static const std::vector<std::string> codes{
        "4600439931256",
        "14600439931253",
        "04606203084623sQ8rc<7ABc1rUGk",
        Gs("0104606203084623215JgXJ5.~8005112000~930001"),
        Gs("0104607032171246215Yxh3F~93dGVz"),
        Gs("0104601234567893215hHY3FpS7lXWa~91EE06~92"
           "dGVzdGtleWZvcnNob2VzY3J5cHRvdGFpbGhlcmUxMjM0NQ=="),
        Gs("010460702839370621ABCDEFGHIJKLM~1725063010ABC123~91EE06~92"
           "KQO0bXn2Tq1XhVwLd9jY7QzDL4OeOqJ8mN3xrMA1Iss="),
    };
    return codes;
}

void ParseAll() {
    unsigned n = 0;
    TMarkingDesc d;
    for (const std::string& c : Codes())
        n += unsigned(parse_gs1(reinterpret_cast<const unsigned char*>(c.data()), c.size(), d)) +
             d.posAI01_00 + d.kind;
    gSink = gSink + n;
}

void ScanAll() {
    unsigned n = 0;
    for (const std::string& c : Codes()) {
        const char* p = c.data();
        const char* end = p + c.size();
        while (const void* hit = std::memchr(p, GS1::kGS, std::size_t(end - p))) {
            ++n;
            p = static_cast<const char*>(hit) + 1;
        }
    }
    gSink = gSink + n;
}

} // namespace

int main() {
    const double scan = BestMeanMicros(ScanAll, kWarmUp, kBatches, kRuns);
    const double parse = BestMeanMicros(ParseAll, kWarmUp, kBatches, kRuns);
    std::printf("memchr scan for GS: %.4f us per mix of %zu codes\n", scan, Codes().size());
    std::printf("parse_gs1:          %.4f us per mix\n", parse);
    std::printf("ratio parse/scan:   %.2fx (goal: at most 5x)\n", parse / scan);
    return 0;
}
