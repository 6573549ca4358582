#include "named_mapping.h"

#include <cstring>
#include <cwchar>

namespace winshm {
namespace {

constexpr wchar_t kShmFolder[] = L"Z:\\dev\\shm\\";
constexpr wchar_t kLocalPrefix[] = L"Local\\";

constexpr char kMarkMagic[8] = {'O', 'R', 'M', 'S', 'H', 'M', 'P', '1'};

struct Mark {
    char magic[8];
    ULONGLONG fileIndex;
};

bool MappingExists(const wchar_t* name) {
    HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (h == nullptr)
        return false;
    CloseHandle(h);
    return true;
}

OVERLAPPED OwnerByte() {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(kOwnerLockOffset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(kOwnerLockOffset >> 32);
    return at;
}

bool LockOwnerByte(HANDLE file, bool exclusive) {
    OVERLAPPED at = OwnerByte();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

void UnlockOwnerByte(HANDLE file) {
    OVERLAPPED at = OwnerByte();
    UnlockFileEx(file, 0, 1, 0, &at);
}

// The file's index: its inode under Wine, so a file made again under the name has another.
bool FileIndex(HANDLE file, ULONGLONG& index) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool MarkPath(const wchar_t* filePath, wchar_t* out, std::size_t outChars) {
    if (std::wcslen(filePath) + std::wcslen(kMarkSuffix) + 1 > outChars)
        return false;
    std::wcscpy(out, filePath);
    std::wcscat(out, kMarkSuffix);
    return true;
}

bool MarkNames(const wchar_t* markPath, ULONGLONG index) {
    HANDLE h = CreateFileW(markPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Mark mark = {};
    DWORD got = 0;
    const bool read = ReadFile(h, &mark, sizeof mark, &got, nullptr) && got == sizeof mark;
    CloseHandle(h);
    return read && std::memcmp(mark.magic, kMarkMagic, sizeof kMarkMagic) == 0 &&
           mark.fileIndex == index;
}

bool WriteMark(const wchar_t* markPath, ULONGLONG index) {
    HANDLE h = CreateFileW(markPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Mark mark = {};
    std::memcpy(mark.magic, kMarkMagic, sizeof kMarkMagic);
    mark.fileIndex = index;
    DWORD put = 0;
    const bool written = WriteFile(h, &mark, sizeof mark, &put, nullptr) && put == sizeof mark;
    CloseHandle(h);
    return written;
}

}  // namespace

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool BackingFilePath(const wchar_t* name, wchar_t* out, std::size_t outChars) {
    const std::size_t prefix = std::wcslen(kLocalPrefix);
    if (std::wcsncmp(name, kLocalPrefix, prefix) == 0)
        name += prefix;
    const std::size_t length = std::wcslen(name);
    // A plain file name in the folder: nothing that would lead elsewhere.
    if (length == 0 || std::wcspbrk(name, L"\\/:") != nullptr || std::wcscmp(name, L".") == 0 ||
        std::wcscmp(name, L"..") == 0)
        return false;
    if (std::wcslen(kShmFolder) + length + 1 > outChars)
        return false;
    std::wcscpy(out, kShmFolder);
    std::wcscat(out, name);
    return true;
}

NamedMapping::Outcome NamedMapping::Create(const wchar_t* name, DWORD size, FileRemoval removal) {
    Close();
    foundFile_ = false;
    removedStale_ = false;
    // Checked before the file is touched: a mapping that exists already belongs to another
    // program, and opening its file here could not help it.
    if (MappingExists(name))
        return Outcome::NameTaken;

    HANDLE backing = INVALID_HANDLE_VALUE;
    if (UnderWine()) {
        if (!BackingFilePath(name, path_, MAX_PATH) || !MarkPath(path_, markPath_, MAX_PATH)) {
            path_[0] = L'\0';
            return Outcome::Failed;
        }
        const Outcome backed = CreateBacking(removal);
        if (backed != Outcome::Created) {
            Close();
            return backed;
        }
        backing = file_;
    }

    mapping_ = CreateFileMappingW(backing, nullptr, PAGE_READWRITE, 0, size, name);
    if (mapping_ == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Made by someone else between the check and here: theirs, not ours.
        const Outcome outcome = mapping_ == nullptr ? Outcome::Failed : Outcome::NameTaken;
        // A file made here stays with its mark, so that the next start knows it as left over.
        removeFile_ = false;
        markWritten_ = false;
        Close();
        return outcome;
    }
    view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (view_ == nullptr) {
        Close();
        return Outcome::Failed;
    }
    size_ = size;
    return Outcome::Created;
}

NamedMapping::Outcome NamedMapping::CreateBacking(FileRemoval removal) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    file_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return Outcome::Failed;
    bool found = GetLastError() == ERROR_ALREADY_EXISTS;
    if (found) {
        // Its publisher, when it lives, holds the owner byte: then the name is in use.
        if (!LockOwnerByte(file_, true))
            return Outcome::NameTaken;
        ULONGLONG index = 0;
        const bool stale = FileIndex(file_, index) && MarkNames(markPath_, index);
        UnlockOwnerByte(file_);
        if (stale) {
            // Made here and left by a publisher that was killed: its content is a frozen last
            // sample, and nobody else would ever remove it.
            CloseHandle(file_);
            file_ = INVALID_HANDLE_VALUE;
            DeleteFileW(markPath_);
            DeleteFileW(path_);
            removedStale_ = true;
            file_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file_ == INVALID_HANDLE_VALUE)
                return GetLastError() == ERROR_FILE_EXISTS ? Outcome::NameTaken : Outcome::Failed;
            found = false;
        }
    }
    // Held until the file is closed: a checker that takes the byte exclusively meanwhile has
    // it only for a moment, and the name is then left to it.
    if (!LockOwnerByte(file_, false))
        return found ? Outcome::NameTaken : Outcome::Failed;
    foundFile_ = found;
    removeFile_ = removal == FileRemoval::Always || !found;
    ULONGLONG index = 0;
    // Without a mark the file is still published, but a killed session's file would not be
    // known as ours and would stay.
    if (!found && FileIndex(file_, index))
        markWritten_ = WriteMark(markPath_, index);
    return Outcome::Created;
}

int NamedMapping::Close() {
    int result = 0;
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
        view_ = nullptr;
    }
    if (mapping_ != nullptr) {
        result = CloseHandle(mapping_) ? 1 : 0;
        mapping_ = nullptr;
    }
    if (markWritten_)
        DeleteFileW(markPath_);
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (removeFile_)
            DeleteFileW(path_);
    }
    removeFile_ = false;
    markWritten_ = false;
    path_[0] = L'\0';
    markPath_[0] = L'\0';
    size_ = 0;
    return result;
}

}  // namespace winshm
