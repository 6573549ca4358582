#pragma once

#include <string_view>

namespace platform {

/// Sleeps at least `ms` milliseconds (0 yields); resumes after signals.
void SleepMs(int ms);

/// Asks for SCHED_FIFO for the calling thread. Returns false, without a message, when the
/// system refuses it; the thread then carries on at normal priority.
bool RequestRealtimePriority();

/// Names the calling thread (cut to the 15 characters Linux keeps) for debuggers and `top`.
void SetCurrentThreadName(std::string_view name);

/// Timer resolution requests: Linux timers are already fine-grained, so these do nothing.
/// They exist so callers keep the same begin/end pairing on every system.
inline void BeginTimerResolution(int /*ms*/) {}
inline void EndTimerResolution(int /*ms*/) {}

}  // namespace platform
