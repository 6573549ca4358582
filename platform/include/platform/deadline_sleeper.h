#pragma once

#include <cstdint>

namespace platform {

/// Sleeps until an absolute time of the monotonic clock (the scale of NowMs()), and can be
/// woken early from any other thread. An absolute deadline does not drift: a loop that sleeps
/// until "last deadline + period" keeps its period however long each pass took, and wakes
/// once per deadline instead of polling.
class DeadlineSleeper {
  public:
    DeadlineSleeper();
    ~DeadlineSleeper();
    DeadlineSleeper(const DeadlineSleeper&) = delete;
    DeadlineSleeper& operator=(const DeadlineSleeper&) = delete;

    /// Sleeps until NowMs() reaches @p deadlineMs or Wake() is called; a Wake() that came
    /// while nobody slept ends the next sleep at once. Never ends before the deadline, and
    /// within microseconds after it: the first sleep on a thread sets that thread's timer
    /// slack to 1 us. Returns at once for a deadline that has passed. With a test clock
    /// installed, at most one millisecond of real time is slept (the test moves the clock), so
    /// callers always loop until their own condition holds.
    /// Returns true when woken by Wake().
    /// With @p readableFd (a descriptor the caller does not give away), the sleep also ends as
    /// soon as that descriptor is readable (or already is): the data a loop waits for is taken
    /// when it arrives, with its deadlines and its wake-ups unchanged.
    bool SleepUntilMs(uint64_t deadlineMs, int readableFd = -1);

    /// Ends the current or the next sleep. Safe from any thread, including signal handlers.
    void Wake();

  private:
    int wakeFd_ = -1;  // counter written by Wake()
};

}  // namespace platform
