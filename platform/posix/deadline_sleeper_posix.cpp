#include "platform/deadline_sleeper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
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
    // A timer descriptor armed with an absolute CLOCK_MONOTONIC time fires on the same
    // high-resolution timer as clock_nanosleep(TIMER_ABSTIME); unlike a plain sleep it can be
    // waited on together with the wake counter, so a stop request does not wait for the
    // deadline.
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

DeadlineSleeper::~DeadlineSleeper() {
    if (timerFd_ >= 0)
        ::close(timerFd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool DeadlineSleeper::SleepUntilMs(uint64_t deadlineMs, int readableFd) {
    const bool testClock = TestClockInstalled();
    if (timerFd_ < 0 || wakeFd_ < 0) {
        // Without descriptors: plain absolute sleeps of at most 1 ms, so a wake is seen soon.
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
    itimerspec timer{};
    if (testClock) {
        // The deadline is on the test clock, which only the test moves: wait a real
        // millisecond at most and let the caller look again.
        timer.it_value = timespec{0, 1000000L};
        ::timerfd_settime(timerFd_, 0, &timer, nullptr);
    } else {
        if (deadlineMs <= NowMs())
            return false;
        timer.it_value = AtMs(deadlineMs);
        ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timer, nullptr);
    }
    // An unused entry (negative descriptor) is ignored by poll().
    pollfd fds[3] = {{timerFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {readableFd, POLLIN, 0}};
    while (::poll(fds, 3, -1) < 0 && errno == EINTR) {
    }
    if ((fds[0].revents & POLLIN) != 0)
        Drain(timerFd_);
    if ((fds[1].revents & POLLIN) != 0) {
        Drain(wakeFd_);
        return true;
    }
    return false;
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
