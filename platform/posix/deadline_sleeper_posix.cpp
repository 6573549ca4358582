#include "platform/deadline_sleeper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "process_state.h"

namespace platform {
namespace {

timespec AtMs(uint64_t ms) {
    return timespec{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
}

uint64_t MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

timespec NsSpan(uint64_t ns) {
    return timespec{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
}

// A timed poll may end as late as its thread's timer slack allows (50 us by default) so the
// kernel can batch wake-ups; a loop that keeps a period wants its deadline, so the sleeping
// thread's slack is set to 1 us, once per thread. (Realtime threads have no slack anyway.)
void KeepTimerSlackFine() {
    thread_local bool set = false;
    if (!set) {
        ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
        set = true;
    }
}

bool TestClockInstalled() {
    return detail::TheProcessState().testClock.load(std::memory_order_acquire) != nullptr;
}

void Drain(int fd) {
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace

DeadlineSleeper::DeadlineSleeper() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

DeadlineSleeper::~DeadlineSleeper() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool DeadlineSleeper::SleepUntilMs(uint64_t deadlineMs, int readableFd) {
    const bool testClock = TestClockInstalled();
    if (wakeFd_ < 0) {
        // Without the wake counter: plain absolute sleeps of at most 1 ms, so a wake is seen soon.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t nowMs = static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u;
        const uint64_t until = testClock || deadlineMs > nowMs + 1 ? nowMs + 1 : deadlineMs;
        if (readableFd >= 0) {
            pollfd data{readableFd, POLLIN, 0};
            if (::poll(&data, 1, 0) > 0)
                return false;
        }
        const timespec at = AtMs(until);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        return false;
    }
    KeepTimerSlackFine();
    // One ppoll() per sleep: its timeout is the rest of the way to the absolute deadline, read
    // from the monotonic clock (no system call) right before it, so a loop that sleeps until
    // "last deadline + period" still does not drift. An unused entry (negative descriptor) is
    // ignored.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {readableFd, POLLIN, 0}};
    for (;;) {
        timespec timeout{};
        if (testClock) {
            // The deadline is on the test clock, which only the test moves: wait a real
            // millisecond at most and let the caller look again.
            timeout = timespec{0, 1000000L};
        } else {
            const uint64_t nowNs = MonotonicNs();
            const uint64_t deadlineNs = deadlineMs * 1000000u;
            if (nowNs >= deadlineNs)
                return false;
            timeout = NsSpan(deadlineNs - nowNs);
        }
        const int ready = ::ppoll(fds, 2, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            Drain(wakeFd_);
            return true;
        }
        if (ready > 0 || testClock)
            return false;
        // Timed out. The kernel never ends the wait before its timeout, but the loop goes back
        // to the clock all the same: a sleep that ended early sleeps again for the rest.
    }
}

void DeadlineSleeper::Wake() {
    if (wakeFd_ < 0)
        return;
    const uint64_t one = 1;
    // A full counter (after 2^64 - 2 wakes nobody took) already wakes the sleeper.
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
