#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <string>

namespace platform {

void SleepMs(int ms) {
    if (ms <= 0) {
        ::sched_yield();
        return;
    }
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // clock_nanosleep returns the remaining time on a signal; carry on sleeping it.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

bool RequestRealtimePriority() {
    // A low real-time priority is enough to run ahead of every normal thread while staying
    // below the kernel's interrupt threads (priority 50), which the serial and network drivers
    // the run loop waits on depend on.
    sched_param param{};
    param.sched_priority = 10;
    return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0;
}

void SetCurrentThreadName(std::string_view name) {
    std::string cut(name.substr(0, 15));  // the kernel keeps 15 characters plus the terminator
    ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace platform
