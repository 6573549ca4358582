// A stand-in for a game that publishes Assetto Corsa's physics page, run under the bridge by
// the native tests:
//
//   fake_game.exe FOLDER             the game: writes the page, creates FOLDER\written, waits
//                                    for FOLDER\stop (at most 120 s)
//   fake_game.exe --launcher FOLDER  a launcher: starts the game as above and ends at once
//
// The page is opened the way the game does it: CreateFileMapping on the paging file, which
// hands out the bridge's mapping when it exists. Exit status: 0 done, 2 usage, 3 no mapping,
// 4 the mapping was not the bridge's (it did not exist yet), 5 no stop file in time, 6 the
// launcher could not start the game.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kPhysicsBytes = 800;

template <typename T>
void Put(unsigned char* page, std::size_t offset, T value) {
    std::memcpy(page + offset, &value, sizeof value);
}

std::wstring InFolder(const wchar_t* folder, const wchar_t* name) {
    return std::wstring(folder) + L"\\" + name;
}

int Launch(const wchar_t* folder) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return 6;
    std::wstring line = std::wstring(L"\"") + self + L"\" \"" + folder + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child))
        return 6;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return 0;
}

int Play(const wchar_t* folder) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        kPhysicsBytes, L"Local\\acpmf_physics");
    if (mapping == nullptr)
        return 3;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return 4;
    auto* page = static_cast<unsigned char*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kPhysicsBytes));
    if (page == nullptr)
        return 3;
    Put(page, 16, std::int32_t{3});  // gear: second
    Put(page, 20, std::int32_t{6400});
    Put(page, 32, 3.0f);  // velocity x, z
    Put(page, 40, 4.0f);
    Put(page, 208, 3.5f);  // heading outside [-pi, pi]: passed through unrotated

    HANDLE written = CreateFileW(InFolder(folder, L"written").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (written != INVALID_HANDLE_VALUE)
        CloseHandle(written);
    const std::wstring stop = InFolder(folder, L"stop");
    int waited = 0;
    while (GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (waited >= 120000)
            return 5;
        Sleep(20);
        waited += 20;
    }
    UnmapViewOfFile(page);
    CloseHandle(mapping);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--launcher") == 0)
        return Launch(argv[2]);
    if (argc == 2)
        return Play(argv[1]);
    return 2;
}
