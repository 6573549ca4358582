// When the console's loop wakes. It sleeps on its input, the termination signals and the status
// queue together; a time-out is only set for what is due at a time of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace console {

/// Status messages come three to a tick while a game is followed (a hundred a second at a 10 ms
/// sampling), and the console folds most of them anyway. Taking every burst at once would wake
/// it for each tick, so after taking messages the queue is left alone for a short rest; the
/// first message after a quiet spell is taken at once, and input and signals are never held.
class WakePlan {
  public:
    /// How long the queue rests after messages were taken.
    static constexpr std::uint64_t kQueueRestMs = 100;
    /// Longest wait when the queue has no wake descriptor (it must be looked at on a timer).
    static constexpr int kQueuePollMs = 20;

    /// Whether the queue is watched and may be taken at `nowMs` (not while it rests).
    bool WatchQueue(std::uint64_t nowMs) const { return nowMs >= queueRestUntilMs_; }
    /// The wait's time-out at `nowMs` in ms: until the queue's rest ends or `nextLineMs` (a
    /// folded status line due), whichever comes first; -1 (no time-out) when neither is
    /// pending and the queue wakes the wait by its descriptor (`queueWakes`).
    int TimeoutMs(std::uint64_t nowMs, std::optional<std::uint64_t> nextLineMs,
                  bool queueWakes) const;
    /// `count` messages were taken at `nowMs`.
    void Took(std::size_t count, std::uint64_t nowMs);

  private:
    std::uint64_t queueRestUntilMs_ = 0;
};

}  // namespace console
