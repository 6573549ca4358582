/// @file log_file.h
/// @brief The optional dated log file ("YYYYMMDDlog.log" in the settings folder).
#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

/// Log entries at level 4 or below are written, with an optional local-time prefix, flushed
/// after each entry. The file is appended to and kept below kMaxBytes: an entry that would
/// make it larger first moves the file to "<name>.old" (replacing an older one) and starts it
/// afresh, so a program left running for weeks with a flapping link uses at most twice the cap.
class LogFile {
  public:
    /// Highest level that is written.
    static constexpr int kThreshold = 4;
    /// Size at which the file is moved aside and started anew.
    static constexpr long kMaxBytes = 1L << 20;

    LogFile() = default;
    ~LogFile() { Close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Opens (creating when missing) today's file in `folder`. False when it cannot be opened;
    /// `error` (when given) then receives the path and the OS error text.
    bool Open(const std::filesystem::path& folder, std::string* error = nullptr);
    /// Flushes and closes. Safe when not open.
    void Close();
    bool IsOpen() const;

    /// Writes one entry (at most 259 characters of text) when open and `level` <= 4; with
    /// `timePrefix` the entry starts with "YYYY/MM/DD/HH:MM\t".
    void Write(int level, bool timePrefix, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    /// Writes `text` whole as one time-stamped entry ending in "\r\n" (reasons may be longer
    /// than a formatted entry).
    void WriteLine(int level, std::string_view text);

    /// The name for a given local date, e.g. "20261211log.log".
    static std::string FileName(int year, int month, int day);
    /// The open file's path (empty when none is open).
    std::filesystem::path path() const;

  private:
    void WriteLocked(bool timePrefix, std::string_view text);
    void MakeRoomLocked(std::size_t bytes);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    long size_ = 0;
};

}  // namespace core
