#include "platform/local_time.h"

#include <time.h>

namespace platform {

LocalTime LocalTimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm t{};
    // The re-entrant form: log and console lines are stamped from several threads.
    ::localtime_r(&now.tv_sec, &t);
    LocalTime out;
    out.year = t.tm_year + 1900;
    out.month = t.tm_mon + 1;
    out.day = t.tm_mday;
    out.hour = t.tm_hour;
    out.minute = t.tm_min;
    out.second = t.tm_sec;
    out.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return out;
}

}  // namespace platform
