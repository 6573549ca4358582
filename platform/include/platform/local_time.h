#pragma once

/// @file local_time.h
/// @brief The wall-clock time in the user's time zone, for time stamps people read (log
/// entries, console lines, dated file names). Timing uses clock.h, never this.

#include <cstdint>

namespace platform {

/// A broken-down local time.
struct LocalTime {
    int year = 0;         ///< e.g. 2026
    int month = 0;        ///< 1-12
    int day = 0;          ///< 1-31
    int hour = 0;         ///< 0-23
    int minute = 0;       ///< 0-59
    int second = 0;       ///< 0-60 (a leap second)
    int millisecond = 0;  ///< 0-999
};

/// The current local time.
LocalTime LocalTimeNow();

/// The local time of an instant given in nanoseconds since 1970-01-01 UTC (a file's
/// modification time, FileStamp::mtimeNs).
LocalTime LocalTimeOf(int64_t nanosecondsSinceEpoch);

}  // namespace platform
