// ormshm_bridge.exe: makes the shared memory of games under Proton visible to the native
// control program.
//
//   ormshm_bridge.exe GAME.EXE [ARGUMENTS...]
//
// Started in the game's Wine prefix in place of the game (the launcher script ormshm-launch
// does that), it creates the named mappings that the shared-memory addons read, each backed by
// a file in /dev/shm, then starts the game with the rest of its command line unchanged. The game
// opens the mappings that already exist and writes straight into memory the native program
// reads. The bridge waits until the game and every process it started have ended, closes the
// mappings and removes the files it made (never a file it found there), and exits with the
// game's exit status. A mapping that already exists when the bridge starts, or a file that a
// running program holds, belongs to someone else and is left alone.
//
// While it runs the bridge holds a lock on each file it publishes (winshm::NamedMapping), so
// native readers can tell a live game from files left behind. A session killed with its Wine
// server (wineserver -k) cannot remove its files; the next bridge start removes those that
// a bridge made and nobody holds any more, and says so.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "named_mapping.h"

namespace {

/// A mapping a shared-memory addon reads, and the size the bridge gives it: at least the
/// largest page any version of the game writes, so the game's own view always fits.
struct GameMapping {
    const wchar_t* name;
    DWORD size;
};

constexpr GameMapping kMappings[] = {
    // Assetto Corsa family: physics, graphics and static pages.
    {L"Local\\acpmf_physics", 16 * 1024},
    {L"Local\\acpmf_graphics", 16 * 1024},
    {L"Local\\acpmf_static", 16 * 1024},
    // iRacing's telemetry memory (header, variable headers and data rows).
    {L"Local\\IRSDKMemMapFileName", 4 * 1024 * 1024},
    // RACE 07.
    {L"$Race$", 64 * 1024},
    // GTR2 (Steam edition): the block its game-side plug-in writes.
    {L"$__ORMMAP_MAP__$", 4 * 1024},
};
constexpr int kMappingCount = sizeof kMappings / sizeof kMappings[0];

/// The command line after the bridge's own name, as it was given (quoting kept).
const wchar_t* GameCommandLine() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

/// The game's command line with a Unix path of the program (as Steam passes it to Proton)
/// turned into the Windows path Wine gives it on drive Z:.
std::wstring WindowsCommandLine(const wchar_t* commandLine) {
    std::wstring line = commandLine;
    const bool quoted = !line.empty() && line[0] == L'"';
    const std::size_t start = quoted ? 1 : 0;
    if (line.size() <= start || line[start] != L'/')
        return line;
    const std::size_t end = quoted ? line.find(L'"', 1) : line.find_first_of(L" \t");
    const std::size_t stop = end == std::wstring::npos ? line.size() : end;
    for (std::size_t i = start; i < stop; ++i) {
        if (line[i] == L'/')
            line[i] = L'\\';
    }
    line.insert(start, L"Z:");
    return line;
}

/// Waits until the game and all processes it started (which stay in its job) have ended. When
/// the job cannot be set up, waits for the game's own process.
void WaitForGame(HANDLE job, HANDLE port, HANDLE process) {
    if (job != nullptr && port != nullptr) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        while (GetQueuedCompletionStatus(port, &message, &key, &detail, INFINITE)) {
            if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO)
                return;
        }
    }
    WaitForSingleObject(process, INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** /*argv*/) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ormshm_bridge.exe GAME.EXE [ARGUMENTS...]\n");
        return 2;
    }
    if (!winshm::UnderWine())
        std::fprintf(stderr, "ormshm_bridge: not running under Wine; nothing to bridge\n");

    winshm::NamedMapping mappings[kMappingCount];
    for (int i = 0; i < kMappingCount; ++i) {
        winshm::NamedMapping& m = mappings[i];
        const auto outcome =
            m.Create(kMappings[i].name, kMappings[i].size, winshm::FileRemoval::IfCreatedHere);
        if (m.removedStale())
            std::fprintf(stderr,
                         "ormshm_bridge: %ls: removed the file a bridge session that is gone "
                         "left in /dev/shm\n",
                         kMappings[i].name);
        if (outcome == winshm::NamedMapping::Outcome::NameTaken)
            std::fprintf(stderr,
                         "ormshm_bridge: %ls is published by another running program already; "
                         "left as it is\n",
                         kMappings[i].name);
        else if (outcome != winshm::NamedMapping::Outcome::Created)
            std::fprintf(stderr, "ormshm_bridge: %ls could not be created\n", kMappings[i].name);
        else if (m.foundFile())
            std::fprintf(stderr,
                         "ormshm_bridge: %ls: its file in /dev/shm was there already and not "
                         "made by a bridge; used, and left there afterwards\n",
                         kMappings[i].name);
    }

    // One job for the game and everything it starts: launchers that start the real game and
    // end keep the bridge (and the mappings) there until the game itself is gone.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (job != nullptr && port != nullptr) {
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {job, port};
        if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link,
                                     sizeof link)) {
            CloseHandle(job);
            job = nullptr;
        }
    }

    std::wstring commandLine = WindowsCommandLine(GameCommandLine());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION game = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &game)) {
        std::fprintf(stderr, "ormshm_bridge: cannot start %ls (error %lu)\n", commandLine.c_str(),
                     GetLastError());
        return 3;
    }
    if (job != nullptr && !AssignProcessToJobObject(job, game.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(game.hThread);
    CloseHandle(game.hThread);

    WaitForGame(job, port, game.hProcess);
    DWORD status = 0;
    GetExitCodeProcess(game.hProcess, &status);
    CloseHandle(game.hProcess);
    if (job != nullptr)
        CloseHandle(job);
    if (port != nullptr)
        CloseHandle(port);
    for (winshm::NamedMapping& m : mappings)
        m.Close();
    return static_cast<int>(status);
}
