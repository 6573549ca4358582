#pragma once

/// @file files.h
/// @brief Whole-file reads, crash-safe replacement of small files (settings), and the file
/// operations of an installer that reports why they failed.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

/// What a file looked like when it was last read; a different stamp means it changed.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

enum class ReadStatus { Ok, Missing, Unreadable };

/// Current stamp of `path` (exists == false when there is no such file).
FileStamp StampOf(const std::filesystem::path& path);

/// Reads a whole regular file. Missing: no file or folder; Unreadable: no permission, not a
/// regular file (a FIFO or device is never waited on), larger than `maxBytes`, or a read error.
/// The cap keeps a huge or growing file from exhausting memory.
ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string& bytes, FileStamp& stamp,
                         int64_t maxBytes);

/// Replaces `path` with `bytes` so that the file is never seen half-written: the bytes go to a
/// temporary file in the same folder, are flushed to disk, and the temporary file is renamed
/// over the old one. An existing file keeps its permission bits; a new one is private to the
/// user (it may hold a management password). A symbolic link is followed, so the file it points
/// to is replaced and the link stays. An existing file without write permission (for this
/// process, or read-only for everyone) is not replaced. Returns false and leaves the old file
/// untouched on any failure (missing folder, no permission, full disk).
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

/// Why a file operation failed: the OS error number and the OS's text for it.
struct FileError {
    int number = 0;
    std::string text;
};

/// Copies `source` onto `target` so that `target` is never seen half-written: the bytes go to a
/// temporary file in the target's folder, which takes the source's modification time and
/// permission bits (without set-id bits), is flushed to disk and renamed over `target`. An
/// existing `target` is replaced without asking; a symbolic link there is replaced by the copy,
/// never followed, so the copy cannot land outside the target's folder. On failure `target` is
/// as it was, no temporary file is left, and `error` (when given) says why.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       FileError* error);

/// Creates the one folder `path` (not its parents). Fails when it exists already.
bool MakeFolder(const std::filesystem::path& path, FileError* error);

/// Removes the file (or symbolic link) `path`; a folder is never removed.
bool RemoveFile(const std::filesystem::path& path, FileError* error);

}  // namespace platform
