/// @file gt_log.h
/// @brief The driver's debug log: one line at a time from any thread, to standard error or to a
/// file when asked.
#pragma once

#include <filesystem>

namespace gtlink {

/// Sends the log to `path` (appended); an empty path, or one that cannot be opened, keeps
/// standard error. False when the file could not be opened.
bool SetLogFile(const std::filesystem::path& path);

/// Writes one formatted line (cut to 2048 bytes) while holding the log's lock, so lines of
/// different threads never interleave.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gtlink
