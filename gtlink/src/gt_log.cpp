/*
 * Keeps one process-wide log target behind a single mutex. SetLogFile closes any open file before
 * opening the new one. Log formats its line outside the lock, then writes and flushes it under the
 * lock, using standard error while no file is open.
 */
#include "gt_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace gtlink {

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::FILE*& LogFile() {
    static std::FILE* file = nullptr;
    return file;
}

}  // namespace

bool SetLogFile(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(LogMutex());
    if (LogFile() != nullptr) {
        std::fclose(LogFile());
        LogFile() = nullptr;
    }
    if (path.empty())
        return true;
    LogFile() = std::fopen(path.c_str(), "a");
    return LogFile() != nullptr;
}

void Log(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut to 2047 characters and still ends in a terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(LogMutex());
    std::FILE* out = LogFile() != nullptr ? LogFile() : stderr;
    // fputs adds no newline, so the format itself must end the line.
    std::fputs(line, out);
    std::fflush(out);
}

}  // namespace gtlink
