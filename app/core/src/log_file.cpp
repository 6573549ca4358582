#include "core/log_file.h"

#include <cstdarg>
#include <ctime>
#include <string>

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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto path = folder / FileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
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
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        std::fprintf(file_, "%04d/%02d/%02d/%02d:%02d\t", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                     t.tm_hour, t.tm_min);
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
