#include "console_wake.h"

#include <algorithm>
#include <limits>

namespace console {

int WakePlan::TimeoutMs(std::uint64_t nowMs, std::optional<std::uint64_t> nextLineMs,
                        bool queueWakes) const {
    // Without a descriptor nothing but the timer can end the rest.
    std::optional<std::uint64_t> restEnd;
    if (Resting(nowMs) && (!queueWakes || !separateBursts_))
        restEnd = queueRestUntilMs_;
    std::optional<std::uint64_t> until;
    if (restEnd && nextLineMs) {
        const std::uint64_t first = std::min(*restEnd, *nextLineMs);
        const std::uint64_t last = std::max(*restEnd, *nextLineMs);
        until = last - first <= kMergeMs ? last : first;
    } else if (restEnd) {
        until = restEnd;
    } else if (nextLineMs) {
        until = nextLineMs;
    }
    int timeout = -1;
    if (until) {
        // Capped so the value fits an int; waking early only means one more look.
        timeout =
            *until <= nowMs ? 0 : static_cast<int>(std::min<std::uint64_t>(*until - nowMs, 60000));
    }
    if (!queueWakes && (timeout < 0 || timeout > kQueuePollMs))
        timeout = kQueuePollMs;
    return timeout;
}

void WakePlan::QueueWoke(std::uint64_t nowMs) {
    if (Resting(nowMs))
        separateBursts_ = false;
}

void WakePlan::Took(std::size_t count, std::uint64_t nowMs) {
    if (count > 0)
        queueRestUntilMs_ = nowMs + kQueueRestMs;
    else
        separateBursts_ = true;  // the stream has dried up
}

}  // namespace console
