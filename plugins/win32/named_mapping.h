/// @file named_mapping.h
/// @brief A named file mapping that native Linux programs can see when this Windows code runs
/// under Wine (Proton), and an ordinary paging-file mapping on Windows.
///
/// Wine keeps named mappings inside its own server, invisible to native programs. Wine maps
/// drive Z: to "/", so a mapping created over the file Z:\dev\shm\NAME lives in the same memory
/// a native program gets from shm_open("/NAME"). The "Local\" prefix of a mapping name is
/// dropped for the file, as the native side does.
#pragma once

#include <windows.h>

#include <cstddef>

namespace winshm {

/// True when this process runs under Wine: ntdll exports wine_get_version there.
bool UnderWine();

/// The file below Z:\dev\shm that backs `name` under Wine (without a "Local\" prefix).
/// Empty when the name does not fit a file name.
bool BackingFilePath(const wchar_t* name, wchar_t* out, std::size_t outChars);

/// What the file behind the mapping is allowed to do when the mapping closes.
enum class FileRemoval {
    Always,         ///< the name is ours alone: remove the file on close
    IfCreatedHere,  ///< remove it only when this object made the file (not one found there)
};

/// Byte of the backing file on which its publisher holds a shared lock while it lives. Far
/// beyond any mapping, so the lock never covers a byte the game reads or writes.
inline constexpr ULONGLONG kOwnerLockOffset = 1ULL << 40;

/// The mark beside a backing file that this code made: "<file>.publisher" holds kMarkMagic and
/// the file's index (its inode under Wine). A file with a mark that names it, and that nobody
/// holds, was left by a publisher that was killed.
inline constexpr wchar_t kMarkSuffix[] = L".publisher";

/// One named mapping created by this process: the file (under Wine), the mapping and its view.
/// One owner; closed by the destructor or Close().
///
/// Under Wine the file is held with a shared LockFileEx on kOwnerLockOffset for as long as the
/// mapping is open. The Wine server turns that into a POSIX record lock on the file, which
/// native programs see (fcntl F_GETLK / F_OFD_GETLK; not flock, which Wine does not use), and
/// which goes away with the process however it ends (wineserver -k included). So a native
/// reader knows a file whose publisher is gone, and the next Create() of the name removes a
/// file this code made and nobody holds any more.
class NamedMapping {
  public:
    enum class Outcome {
        Created,    ///< mapped; the file was made here, or taken over (see foundFile())
        NameTaken,  ///< a mapping or a held file of that name exists: someone else's, left alone
        Failed,
    };

    NamedMapping() = default;
    ~NamedMapping() { Close(); }
    NamedMapping(const NamedMapping&) = delete;
    NamedMapping& operator=(const NamedMapping&) = delete;

    /// Creates the mapping `name` of `size` bytes, read-write, and maps all of it. Fails with
    /// NameTaken, keeping nothing, when a mapping of that name exists already, or (under Wine)
    /// its file is held by a live process: another program publishes under it, and it is left
    /// as it is. A file this code made whose publisher is gone is removed and made anew
    /// (removedStale()); any other file found there is used as it is (foundFile()).
    Outcome Create(const wchar_t* name, DWORD size, FileRemoval removal);

    /// Unmaps and closes everything; removes the file as Create() was told. Returns the result
    /// of closing the mapping handle (nonzero = closed), 0 when nothing was open.
    int Close();

    bool open() const { return view_ != nullptr; }
    unsigned char* view() const { return static_cast<unsigned char*>(view_); }
    DWORD size() const { return size_; }
    /// True when the mapping is backed by a file below Z:\dev\shm.
    bool fileBacked() const { return file_ != INVALID_HANDLE_VALUE; }
    /// After Create(): the file was there and is not one this code left behind (used as it is).
    bool foundFile() const { return foundFile_; }
    /// After Create(): a file this code made, whose publisher is gone, was removed first.
    bool removedStale() const { return removedStale_; }

  private:
    /// Opens (or makes) the file behind the mapping under Wine and takes its owner byte.
    Outcome CreateBacking(FileRemoval removal);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    DWORD size_ = 0;
    bool removeFile_ = false;
    bool markWritten_ = false;
    bool foundFile_ = false;
    bool removedStale_ = false;
    wchar_t path_[MAX_PATH] = {};
    wchar_t markPath_[MAX_PATH] = {};
};

}  // namespace winshm
