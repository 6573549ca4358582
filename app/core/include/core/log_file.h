/// @file log_file.h
/// @brief The optional dated log file ("YYYYMMDDlog.log" in the settings folder).
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace core {

/// Log entries at level 4 or below are written, with an optional local-time prefix, flushed
/// after each entry. The file is appended to, never truncated.
class LogFile {
  public:
    /// Highest level that is written.
    static constexpr int kThreshold = 4;

    LogFile() = default;
    ~LogFile() { Close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Opens (creating when missing) today's file in `folder`. False when it cannot be opened.
    bool Open(const std::filesystem::path& folder);
    /// Flushes and closes. Safe when not open.
    void Close();
    bool IsOpen() const;

    /// Writes one entry (at most 259 characters of text) when open and `level` <= 4; with
    /// `timePrefix` the entry starts with "YYYY/MM/DD/HH:MM\t".
    void Write(int level, bool timePrefix, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    /// The name for a given local date, e.g. "20261211log.log".
    static std::string FileName(int year, int month, int day);

  private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

}  // namespace core
