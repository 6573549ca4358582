#include "platform/clock.h"

#include <time.h>

namespace platform {
namespace {

std::atomic<Clock*> gTestClock{nullptr};

}  // namespace

uint64_t NowMs() {
    if (Clock* c = gTestClock.load(std::memory_order_acquire))
        return c->NowMs();
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SetClockForTesting(Clock* clock) {
    gTestClock.store(clock, std::memory_order_release);
}

}  // namespace platform
