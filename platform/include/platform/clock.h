#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

/// A source of monotonic milliseconds.
class Clock {
  public:
    virtual ~Clock() = default;
    /// Milliseconds since an arbitrary fixed start; never goes backwards.
    virtual uint64_t NowMs() const = 0;
};

/// Milliseconds from the installed test clock, or from CLOCK_MONOTONIC when none is set.
/// All engine and run-loop timing reads time through this.
uint64_t NowMs();

/// Installs a clock for tests (nullptr restores the system clock). The caller keeps it alive
/// until it is removed.
void SetClockForTesting(Clock* clock);

/// A clock that only moves when told to; safe to read and move from any thread.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t NowMs() const override {
        reads_.fetch_add(1, std::memory_order_acq_rel);
        return now_.load(std::memory_order_acquire);
    }
    void Advance(uint64_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
    void Set(uint64_t ms) { now_.store(ms, std::memory_order_release); }
    /// How often the time was read: lets a test wait until another thread has taken its
    /// start time before moving the clock.
    uint64_t reads() const { return reads_.load(std::memory_order_acquire); }

  private:
    std::atomic<uint64_t> now_;
    mutable std::atomic<uint64_t> reads_{0};
};

}  // namespace platform
