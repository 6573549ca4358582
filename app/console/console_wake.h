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
///
/// A rest only costs a wake-up of its own when messages keep coming: while they come in
/// separate bursts (a search once a second), the queue stays watched through the rest, and the
/// loop sleeps until the next burst instead of waking at the rest's end to find nothing. Only
/// when the queue wakes the loop during a rest is it left unwatched until the rest ends, and it
/// stays so while every rest ends with messages waiting.
class WakePlan {
  public:
    /// How long the queue rests after messages were taken.
    static constexpr std::uint64_t kQueueRestMs = 100;
    /// Longest wait when the queue has no wake descriptor (it must be looked at on a timer).
    static constexpr int kQueuePollMs = 20;
    /// Two timed wake-ups this close together become one, at the later time: the rest lasts a
    /// few milliseconds longer, or a folded line comes a few milliseconds late.
    static constexpr std::uint64_t kMergeMs = 10;

    /// Whether the queue's descriptor is waited on at `nowMs`.
    bool WatchQueue(std::uint64_t nowMs) const { return !Resting(nowMs) || separateBursts_; }
    /// Whether messages may be taken at `nowMs` (not while the queue rests).
    bool TakeQueue(std::uint64_t nowMs) const { return !Resting(nowMs); }
    /// The wait's time-out at `nowMs` in ms: until the queue's rest ends (only while the queue
    /// is not watched) or `nextLineMs` (a folded status line due), whichever comes first, the
    /// two merged when they are at most kMergeMs apart; -1 (no time-out) when neither is
    /// pending and the queue wakes the wait by its descriptor (`queueWakes`).
    int TimeoutMs(std::uint64_t nowMs, std::optional<std::uint64_t> nextLineMs,
                  bool queueWakes) const;
    /// The queue's descriptor woke the wait at `nowMs`. During a rest that means messages keep
    /// coming: the queue is no longer watched until a rest ends with none waiting.
    void QueueWoke(std::uint64_t nowMs);
    /// `count` messages were taken at `nowMs`.
    void Took(std::size_t count, std::uint64_t nowMs);

  private:
    bool Resting(std::uint64_t nowMs) const { return nowMs < queueRestUntilMs_; }

    std::uint64_t queueRestUntilMs_ = 0;
    bool separateBursts_ = true;
};

}  // namespace console
