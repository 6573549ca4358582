#include "console_wake.h"

#include <algorithm>
#include <limits>

namespace console {

int WakePlan::TimeoutMs(std::uint64_t nowMs, std::optional<std::uint64_t> nextLineMs,
                        bool queueWakes) const {
    std::uint64_t until = std::numeric_limits<std::uint64_t>::max();
    if (!WatchQueue(nowMs))
        until = queueRestUntilMs_;
    if (nextLineMs)
        until = std::min(until, *nextLineMs);
    int timeout = -1;
    if (until != std::numeric_limits<std::uint64_t>::max()) {
        // Capped so the value fits an int; waking early only means one more look.
        timeout =
            until <= nowMs ? 0 : static_cast<int>(std::min<std::uint64_t>(until - nowMs, 60000));
    }
    if (!queueWakes && (timeout < 0 || timeout > kQueuePollMs))
        timeout = kQueuePollMs;
    return timeout;
}

void WakePlan::Took(std::size_t count, std::uint64_t nowMs) {
    if (count > 0)
        queueRestUntilMs_ = nowMs + kQueueRestMs;
}

}  // namespace console
