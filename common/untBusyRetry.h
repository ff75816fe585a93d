#pragma once
// The one bounded retry of a driver method the register answers busy, shared
// by the test bench's pages and the wizard: 50 ms between tries with the
// window kept alive, for 60 seconds at most, and a stop flag honoured where
// the caller has one (a page's "Прервать").

#include "driver/ResultCodes.h"

#include <QtGlobal>
#include <functional>

inline constexpr int kBusyRetryPauseMs = 50;
inline constexpr int kBusyRetryLimitMs = 60000;

struct TBusyRetry {
    // Which answers are "busy, try again".
    std::function<bool(int code)> busy = Ledgra::IsPrintingBusy;
    int pauseMs = kBusyRetryPauseMs;
    // No try starts after this many milliseconds from the first.
    int limitMs = kBusyRetryLimitMs;
    // True ends the retry with the busy answer (the page's stop flag); it lets
    // the operator's input run during the pauses so that the stop button can
    // be pressed. Without it only painting and timers run.
    std::function<bool()> stopped;
    // Seams for tests: the clock in milliseconds and the pause between tries.
    // By default a steady clock and a pause that keeps delivering the window's
    // events when called on the window thread.
    std::function<qint64()> clock;
    std::function<void(int ms)> wait;
};

// Calls `call` until it answers something not busy, the limit is reached or
// the stop flag is set; returns the last answer, for the caller to check.
int RetryWhileBusy(const std::function<int()>& call, const TBusyRetry& options = {});
