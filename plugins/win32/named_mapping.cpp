#include "named_mapping.h"

#include <cwchar>

namespace winshm {
namespace {

constexpr wchar_t kShmFolder[] = L"Z:\\dev\\shm\\";
constexpr wchar_t kLocalPrefix[] = L"Local\\";

bool MappingExists(const wchar_t* name) {
    HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (h == nullptr)
        return false;
    CloseHandle(h);
    return true;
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
    // Checked before the file is touched: a mapping that exists already belongs to another
    // program, and opening its file here could not help it.
    if (MappingExists(name))
        return Outcome::NameTaken;

    HANDLE backing = INVALID_HANDLE_VALUE;
    if (UnderWine()) {
        if (!BackingFilePath(name, path_, MAX_PATH))
            return Outcome::Failed;
        file_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE)
            return Outcome::Failed;
        const bool foundFile = GetLastError() == ERROR_ALREADY_EXISTS;
        removeFile_ = removal == FileRemoval::Always || !foundFile;
        backing = file_;
    }

    mapping_ = CreateFileMappingW(backing, nullptr, PAGE_READWRITE, 0, size, name);
    if (mapping_ == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Made by someone else between the check and here: theirs, not ours.
        const Outcome outcome = mapping_ == nullptr ? Outcome::Failed : Outcome::NameTaken;
        removeFile_ = false;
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
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (removeFile_)
            DeleteFileW(path_);
    }
    removeFile_ = false;
    path_[0] = L'\0';
    size_ = 0;
    return result;
}

}  // namespace winshm
