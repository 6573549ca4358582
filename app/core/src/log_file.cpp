#include "core/log_file.h"

#include <cstdarg>
#include <string>

#include "platform/local_time.h"

namespace core {

std::string LogFile::FileName(int year, int month, int day) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d%s", year, month, day, "log.log");
    return name;
}

bool LogFile::Open(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    if (file_)
        return true;
    const platform::LocalTime today = platform::LocalTimeNow();
    const auto path = folder / FileName(today.year, today.month, today.day);
    // Append mode: created when missing, never truncated, every write at the end, and other
    // programs may read and write the file meanwhile.
    file_ = std::fopen(path.c_str(), "ab");
    return file_ != nullptr;
}

void LogFile::Close() {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool LogFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

void LogFile::Write(int level, bool timePrefix, const char* format, ...) {
    std::lock_guard lock(mutex_);
    if (!file_ || level > kThreshold)
        return;
    if (timePrefix) {
        const platform::LocalTime t = platform::LocalTimeNow();
        std::fprintf(file_, "%04d/%02d/%02d/%02d:%02d\t", t.year, t.month, t.day, t.hour, t.minute);
    }
    char text[260];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, file_);
    std::fflush(file_);
}

}  // namespace core
