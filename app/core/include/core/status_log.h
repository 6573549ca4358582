/// @file status_log.h
/// @brief Status-row changes for the program's log file, so a log a user sends shows what
/// failed and why.
///
/// Rows repeat themselves: a port that does not open is tried every few seconds, the data rows
/// report every tick, a flapping game turns them NG and OK dozens of times a second. The log
/// takes a row when its outcome changes (a new state other than blank or "Start", or a failure
/// with another reason), and at most kPerMinute lines per row and minute; changes beyond that
/// are counted and the count is written with the row's next line.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log_file.h"
#include "core/status_messages.h"

namespace core {

class StatusLog {
  public:
    /// Lines one row may write within a minute.
    static constexpr int kPerMinute = 10;
    /// Log level of the lines (failures are level 1, the rest 3).
    static constexpr int kFailureLevel = 1;
    static constexpr int kChangeLevel = 3;

    explicit StatusLog(LogFile& log) : log_(log) {}

    /// A step message for `row` (any thread). Writes a line when the row's outcome changed.
    void Step(int row, std::intptr_t state, std::string_view reason);
    /// Forgets what was logged (a new run starts: its first outcome of each row is news).
    void Reset();

    /// The line for a row state: "Port open: NG - <reason>" (English: the log is read by
    /// whoever helps, whatever the program's language).
    static std::string LineText(int row, std::intptr_t state, std::string_view reason);

  private:
    struct Row {
        bool logged = false;
        std::intptr_t state = kStateBlank;
        std::string reason;
        std::uint64_t windowStartMs = 0;
        int inWindow = 0;
        std::uint64_t skipped = 0;
    };

    LogFile& log_;
    std::mutex mutex_;
    std::array<Row, kStepCount> rows_{};
};

}  // namespace core
