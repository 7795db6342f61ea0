#pragma once

#include "hosted/client/CancelToken.h"

#include <QCoroTask>

namespace veltrune {

// Waits `seconds` on the event loop. Throws Cancelled when the token fires first (or has
// fired already). Negative and NaN durations count as 0; very long ones are capped at what a
// timer can hold (about 24 days).
QCoro::Task<void> sleep(double seconds, CancelToken token = {});

// A duration in seconds as a timer interval: whole milliseconds rounded up, 0 for negative
// and NaN durations, capped at INT_MAX (about 24 days). Shared by every timer that takes
// seconds from outside.
int timerMilliseconds(double seconds);

} // namespace veltrune
