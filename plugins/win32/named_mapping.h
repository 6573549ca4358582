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

/// One named mapping created by this process: the file (under Wine), the mapping and its view.
/// One owner; closed by the destructor or Close().
class NamedMapping {
  public:
    enum class Outcome { Created, NameTaken, Failed };

    NamedMapping() = default;
    ~NamedMapping() { Close(); }
    NamedMapping(const NamedMapping&) = delete;
    NamedMapping& operator=(const NamedMapping&) = delete;

    /// Creates the mapping `name` of `size` bytes, read-write, and maps all of it. Fails with
    /// NameTaken, keeping nothing, when a mapping of that name exists already (another program
    /// made it); the existing one is left as it is.
    Outcome Create(const wchar_t* name, DWORD size, FileRemoval removal);

    /// Unmaps and closes everything; removes the file as Create() was told. Returns the result
    /// of closing the mapping handle (nonzero = closed), 0 when nothing was open.
    int Close();

    bool open() const { return view_ != nullptr; }
    unsigned char* view() const { return static_cast<unsigned char*>(view_); }
    DWORD size() const { return size_; }
    /// True when the mapping is backed by a file below Z:\dev\shm.
    bool fileBacked() const { return file_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    DWORD size_ = 0;
    bool removeFile_ = false;
    wchar_t path_[MAX_PATH] = {};
};

}  // namespace winshm
