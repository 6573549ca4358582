#include "platform/local_time.h"

#include <time.h>

namespace platform {

namespace {

LocalTime Broken(time_t seconds, int millisecond) {
    tm t{};
    // The re-entrant form: log and console lines are stamped from several threads.
    ::localtime_r(&seconds, &t);
    LocalTime out;
    out.year = t.tm_year + 1900;
    out.month = t.tm_mon + 1;
    out.day = t.tm_mday;
    out.hour = t.tm_hour;
    out.minute = t.tm_min;
    out.second = t.tm_sec;
    out.millisecond = millisecond;
    return out;
}

}  // namespace

LocalTime LocalTimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Broken(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000));
}

LocalTime LocalTimeOf(int64_t nanosecondsSinceEpoch) {
    // Floor division, so an instant before 1970 keeps its second and a positive millisecond.
    int64_t seconds = nanosecondsSinceEpoch / 1000000000;
    int64_t rest = nanosecondsSinceEpoch % 1000000000;
    if (rest < 0) {
        --seconds;
        rest += 1000000000;
    }
    return Broken(static_cast<time_t>(seconds), static_cast<int>(rest / 1000000));
}

}  // namespace platform
