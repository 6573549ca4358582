#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// One running process as seen in /proc.
struct ProcessInfo {
    int pid = 0;
    /// Executable name: the base name of argv[0] split on '/' and '\' (so a game under
    /// Wine/Proton shows as "F1_2020.exe"), or the kernel's comm when argv[0] is empty.
    std::string name;
};

/// Lists the processes of this user visible in /proc (of every user when
/// TakesEveryUsersObjects(), see users.h): another user's program named like a game is not a
/// game of ours. Processes that vanish while listing are skipped.
std::vector<ProcessInfo> ListProcesses();

/// Base name of a command line's first word, splitting on '/' and '\'.
std::string ExecutableBaseName(std::string_view argv0);

/// True while a process with this id exists (a zombie counts as gone).
bool IsProcessRunning(int pid);

/// The id of the calling process.
int CurrentProcessId();

/// Reads `size` bytes at `address` of another process into `out`. All or nothing: returns
/// false (and leaves `out` unspecified) unless every byte was read.
bool ReadProcessMemory(int pid, uint64_t address, void* out, size_t size);

}  // namespace platform
