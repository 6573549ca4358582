// A stand-in for a game that loads a telemetry plug-in, run under Wine by the native tests:
//
//   plugin_host.exe PLUGIN IDENTITY CALLS FOLDER
//
// Loads PLUGIN and checks that its identity exports answer IDENTITY ("modid/data/interface"),
// calls Startup, then RunTelemetry once per entry of the file CALLS (each entry: int32 record
// size, float time, then that many record bytes), creates FOLDER\published and waits until
// FOLDER\stop exists (at most 120 s) before calling Shutdown twice. Exit status: 0 done,
// 2 usage, 3 the plug-in or an export is missing, 4 bad calls file, 5 Startup did not return 3,
// 6 no stop file in time, 7 other identity, 8 Shutdown did not return 1 and then 0.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

using GetModIdFn = const char* (*)();
using GetIntFn = int (*)();
using StartupFn = int (*)(char*);
using ShutdownFn = int (*)();
using RunTelemetryFn = void (*)(void*, int, float, float);

/// An export of `module` as the function type it has (through void*: FARPROC is a stand-in).
template <typename F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool ReadWholeFile(const wchar_t* path, std::vector<unsigned char>& out) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    unsigned char chunk[4096];
    DWORD got = 0;
    while (ok && ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got > 0)
        out.insert(out.end(), chunk, chunk + got);
    CloseHandle(f);
    return ok;
}

bool InFolder(const wchar_t* folder, const wchar_t* name, wchar_t* out) {
    return std::swprintf(out, MAX_PATH, L"%ls\\%ls", folder, name) > 0;
}

bool TouchFile(const wchar_t* folder, const wchar_t* name) {
    wchar_t path[MAX_PATH];
    if (!InFolder(folder, name, path))
        return false;
    HANDLE f =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    return true;
}

/// Waits (bounded) until FOLDER\NAME exists.
bool WaitForFile(const wchar_t* folder, const wchar_t* name) {
    wchar_t path[MAX_PATH];
    if (!InFolder(folder, name, path))
        return false;
    for (int waited = 0; waited < 120000; waited += 20) {
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: plugin_host.exe PLUGIN IDENTITY CALLS FOLDER\n");
        return 2;
    }
    HMODULE plugin = LoadLibraryW(argv[1]);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load the plug-in (error %lu)\n", GetLastError());
        return 3;
    }
    const auto modId = Export<GetModIdFn>(plugin, "GetModID");
    const auto dataVersion = Export<GetIntFn>(plugin, "GetModDataVersion");
    const auto interfaceVersion = Export<GetIntFn>(plugin, "GetInterfaceVersion");
    const auto startup = Export<StartupFn>(plugin, "Startup");
    const auto shutdown = Export<ShutdownFn>(plugin, "Shutdown");
    const auto run = Export<RunTelemetryFn>(plugin, "RunTelemetry");
    if (!modId || !dataVersion || !interfaceVersion || !startup || !shutdown || !run) {
        std::fprintf(stderr, "an export is missing\n");
        return 3;
    }
    wchar_t identity[128];
    std::swprintf(identity, 128, L"%hs/%d/%d", modId(), dataVersion(), interfaceVersion());
    if (std::wcscmp(identity, argv[2]) != 0) {
        std::fprintf(stderr, "identity %ls, expected %ls\n", identity, argv[2]);
        return 7;
    }

    std::vector<unsigned char> calls;
    if (!ReadWholeFile(argv[3], calls)) {
        std::fprintf(stderr, "cannot read the calls file\n");
        return 4;
    }
    char savePath[] = "C:\\";
    const int rate = startup(savePath);
    std::printf("startup %d\n", rate);
    if (rate != 3)
        return 5;

    std::size_t at = 0;
    while (at < calls.size()) {
        std::int32_t size;
        float time;
        if (calls.size() - at < 8)
            return 4;
        std::memcpy(&size, calls.data() + at, 4);
        std::memcpy(&time, calls.data() + at + 4, 4);
        at += 8;
        if (size < 0 || calls.size() - at < static_cast<std::size_t>(size))
            return 4;
        // A record of its own, exactly as long as announced.
        std::vector<unsigned char> record(calls.begin() + at, calls.begin() + at + size);
        run(record.data(), size, time, 0.0f);
        at += size;
    }
    if (!TouchFile(argv[4], L"published"))
        return 4;
    if (!WaitForFile(argv[4], L"stop"))
        return 6;
    const int first = shutdown();
    const int second = shutdown();
    FreeLibrary(plugin);
    return first == 1 && second == 0 ? 0 : 8;
}
