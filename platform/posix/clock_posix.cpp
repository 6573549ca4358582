/*
 * Gives milliseconds from CLOCK_MONOTONIC, unless a test clock is installed in the process state.
 */
#include "platform/clock.h"

#include <time.h>

#include "process_state.h"

namespace platform {

uint64_t NowMs() {
    if (Clock* c = detail::TheProcessState().testClock.load(std::memory_order_acquire))
        return c->NowMs();
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncates to whole milliseconds: 2 s and 999999999 ns give 2999.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SetClockForTesting(Clock* clock) {
    detail::TheProcessState().testClock.store(clock, std::memory_order_release);
}

}  // namespace platform
