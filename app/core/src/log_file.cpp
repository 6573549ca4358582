#include "core/log_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <system_error>

#include "platform/local_time.h"

namespace core {

std::string LogFile::FileName(int year, int month, int day) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d%s", year, month, day, "log.log");
    return name;
}

bool LogFile::Open(const std::filesystem::path& folder, std::string* error) {
    std::lock_guard lock(mutex_);
    if (file_)
        return true;
    const platform::LocalTime today = platform::LocalTimeNow();
    const auto path = folder / FileName(today.year, today.month, today.day);
    // Append mode: created when missing, never truncated, every write at the end, and other
    // programs may read and write the file meanwhile.
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr) {
        if (error != nullptr)
            *error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    size_ = std::fseek(file_, 0, SEEK_END) == 0 ? std::ftell(file_) : 0;
    if (size_ < 0)
        size_ = 0;
    return true;
}

void LogFile::Close() {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    path_.clear();
    size_ = 0;
}

bool LogFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

std::filesystem::path LogFile::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void LogFile::MakeRoomLocked(std::size_t bytes) {
    if (size_ + static_cast<long>(bytes) <= kMaxBytes || size_ == 0)
        return;
    // The full file becomes "<name>.old" and the log goes on in a new one. When the move fails
    // (another program holds the folder read-only) the file is emptied instead: a log that
    // grows without end would do more harm than the lost lines.
    std::fclose(file_);
    std::filesystem::path old = path_;
    old += ".old";
    std::error_code ec;
    std::filesystem::rename(path_, old, ec);
    file_ = std::fopen(path_.c_str(), ec ? "wb" : "ab");
    size_ = 0;
    if (file_ != nullptr) {
        const std::string note = "(the log reached " + std::to_string(kMaxBytes / 1024) + " KiB; " +
                                 (ec ? std::string("it was emptied")
                                     : "the earlier part is in " + old.filename().string()) +
                                 ")\r\n";
        size_ += static_cast<long>(std::fwrite(note.data(), 1, note.size(), file_));
    }
}

void LogFile::WriteLocked(bool timePrefix, std::string_view text) {
    char prefix[32] = "";
    if (timePrefix) {
        const platform::LocalTime t = platform::LocalTimeNow();
        std::snprintf(prefix, sizeof prefix, "%04d/%02d/%02d/%02d:%02d\t", t.year, t.month, t.day,
                      t.hour, t.minute);
    }
    const std::size_t prefixLength = std::strlen(prefix);
    MakeRoomLocked(prefixLength + text.size());
    if (!file_)
        return;
    size_ += static_cast<long>(std::fwrite(prefix, 1, prefixLength, file_));
    size_ += static_cast<long>(std::fwrite(text.data(), 1, text.size(), file_));
    std::fflush(file_);
}

void LogFile::Write(int level, bool timePrefix, const char* format, ...) {
    std::lock_guard lock(mutex_);
    if (!file_ || level > kThreshold)
        return;
    char text[260];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLocked(timePrefix, text);
}

void LogFile::WriteLine(int level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (!file_ || level > kThreshold)
        return;
    std::string line(text);
    line += "\r\n";
    WriteLocked(true, line);
}

}  // namespace core
