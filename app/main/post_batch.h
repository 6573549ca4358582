/// @file post_batch.h
/// @brief Hands the messages posted to the window from any thread to the window's thread in
/// batches: one wake-up per burst, and while the run loop streams its per-tick status, one
/// batch per rest period instead of one wake-up per tick.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace rigwin {

/// One posted message, as the platform's message registry delivers it.
struct PostedMessage {
    std::uint32_t msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
};

/// Messages on their way to the window, kept in the order they were posted. No sender ever
/// waits for the window, only for the short lock around the list.
///
/// Following a game, the run loop posts its status rows on every tick (three posts per 10 ms).
/// Handling each tick would wake the window a hundred times a second for rows that mostly say
/// the same. So once such posts come in a stream (two batches within `restMs`), the batch
/// rests: posts that `mayWait` are kept without a wake-up until the window ends the rest
/// `restMs` later. Every other post wakes the window at once and takes the waiting ones with
/// it, in order.
class PostBatch {
  public:
    /// Asks the window to call Take() on its own thread; must not block (a queued call).
    using Wake = std::function<void()>;
    /// Whether a message may wait for the end of a rest.
    using MayWait = std::function<bool(std::uint32_t msg)>;

    /// `restMs` 0 = never rest (one wake-up per burst only).
    PostBatch(std::uint64_t restMs, MayWait mayWait);

    /// Appends a post; any thread. Asks for a wake-up unless one is out already, or the batch
    /// rests and the post may wait.
    void Push(const PostedMessage& post);

    /// Sets (or, with an empty function, clears) the wake. Posts already waiting wake the new
    /// receiver at once. A receiver that goes away clears its wake first.
    void SetWake(Wake wake);

    /// Window thread: every post since the last call, oldest first. `nowMs` is a monotonic
    /// clock reading. Afterwards resting() tells whether a rest began (or goes on).
    std::vector<PostedMessage> Take(std::uint64_t nowMs);

    /// True from a Take() that started a rest until EndRest().
    bool resting() const;

    /// Window thread, `restMs` after a rest began: ends it. True when posts wait; the window
    /// takes them now (and the rest goes on while the stream lasts).
    bool EndRest();

    std::uint64_t restMs() const { return restMs_; }

  private:
    void WakeLocked();

    const std::uint64_t restMs_;
    const MayWait mayWait_;
    mutable std::mutex mutex_;
    std::vector<PostedMessage> pending_;
    Wake wake_;
    bool woken_ = false;      ///< a wake went out and its Take() has not come yet
    bool resting_ = false;    ///< posts that may wait do not wake the window
    bool afterRest_ = false;  ///< the next Take() ends a rest that found posts waiting
    std::optional<std::uint64_t> lastTakeMs_;
};

}  // namespace rigwin
