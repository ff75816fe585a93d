#pragma once
// Timing shared by the benchmarks.

#include <algorithm>
#include <chrono>

// Microseconds of one run of f: after `warmUp` runs, the mean of the best of
// `batches` batches of `runs` runs, so that a burst of other work on a shared
// machine does not count.
template <typename F> double BestMeanMicros(F&& f, int warmUp, int batches, int runs) {
    for (int i = 0; i < warmUp; ++i)
        f();
    double best = 1e300;
    for (int b = 0; b < batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            f();
        const std::chrono::duration<double, std::micro> d =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, d.count() / runs);
    }
    return best;
}
