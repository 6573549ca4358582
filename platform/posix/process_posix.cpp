#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/users.h"

namespace platform {
namespace {

// Reads up to `size` bytes of a small /proc file with one read into the caller's buffer: the
// search lists every process once a second, so each file costs exactly open, read and close.
// Returns the byte count (0 when the read fails), or -1 when the file cannot be opened (the
// process is gone).
ssize_t ReadProcFile(int dirFd, const char* path, char* buf, size_t size) {
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::read(fd, buf, size);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n < 0 ? 0 : n;
}

int ParsePid(const char* s) {
    if (*s == '\0')
        return 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end != '\0' || v <= 0 || v > 0x7fffffff)
        return 0;
    return static_cast<int>(v);
}

// True when process `pid` (a /proc entry name) runs with effective user id `uid`.
bool RunsAs(int procFd, const char* pid, unsigned uid) {
    // /proc/<pid> belongs to the process's effective user: one stat for nearly every process.
    struct stat st {};
    if (::fstatat(procFd, pid, &st, 0) != 0)
        return false;
    if (static_cast<unsigned>(st.st_uid) == uid)
        return true;
    // Except for processes that are not dumpable (they changed their ids, or asked not to be):
    // their entry belongs to root, and only the status file tells their user.
    if (st.st_uid != 0)
        return false;
    char path[32];
    char text[2048];
    std::snprintf(path, sizeof path, "%s/status", pid);
    const ssize_t n = ReadProcFile(procFd, path, text, sizeof text - 1);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // "Uid:\t<real>\t<effective>\t<saved>\t<file system>"
    const char* line = std::strstr(text, "\nUid:");
    unsigned real = 0;
    unsigned effective = 0;
    return line != nullptr && std::sscanf(line + 5, "%u %u", &real, &effective) == 2 &&
           effective == uid;
}

}  // namespace

std::string ExecutableBaseName(std::string_view argv0) {
    size_t nul = argv0.find('\0');
    if (nul != std::string_view::npos)
        argv0 = argv0.substr(0, nul);
    size_t cut = argv0.find_last_of("/\\");
    if (cut != std::string_view::npos)
        argv0.remove_prefix(cut + 1);
    return std::string(argv0);
}

std::vector<ProcessInfo> ListProcesses() {
    std::vector<ProcessInfo> list;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr)
        return list;
    const int procFd = ::dirfd(dir);
    // argv[0] is all that is needed; 4096 bytes hold any real one.
    char text[4096];
    char path[32];
    const bool everyUser = TakesEveryUsersObjects();
    const unsigned self = CurrentUserId();
    while (dirent* e = ::readdir(dir)) {
        int pid = ParsePid(e->d_name);
        if (pid == 0)
            continue;
        // Anyone can name a program like a game: only this user's processes count (every user's
        // for root).
        if (!everyUser && !RunsAs(procFd, e->d_name, self))
            continue;
        // The name is read afresh on every listing: a process's command line changes after it
        // starts (Wine rewrites argv to the game's executable, exec replaces it).
        std::snprintf(path, sizeof path, "%d/cmdline", pid);
        // Kernel threads and processes that exit meanwhile have an empty or missing cmdline.
        ssize_t n = ReadProcFile(procFd, path, text, sizeof text);
        if (n < 0)
            continue;
        std::string name = ExecutableBaseName(std::string_view(text, static_cast<size_t>(n)));
        if (name.empty()) {
            std::snprintf(path, sizeof path, "%d/comm", pid);
            n = ReadProcFile(procFd, path, text, 64);
            if (n < 0)
                continue;
            while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\0'))
                --n;
            name.assign(text, static_cast<size_t>(n));
        }
        if (!name.empty())
            list.push_back({pid, std::move(name)});
    }
    ::closedir(dir);
    return list;
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

bool IsProcessRunning(int pid) {
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but not been reaped still answers kill(); treat it as gone.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    char buf[512];
    const ssize_t n = ReadProcFile(AT_FDCWD, path, buf, sizeof buf);
    if (n < 0)
        return false;
    const std::string_view stat(buf, static_cast<size_t>(n));
    size_t close = stat.rfind(')');
    if (close == std::string_view::npos || close + 2 >= stat.size())
        return true;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X';
}

bool ReadProcessMemory(int pid, uint64_t address, void* out, size_t size) {
    if (pid <= 0 || out == nullptr)
        return false;
    if (size == 0)
        return true;
    // The whole range must lie within the address space; reject wrap-around up front.
    if (address + size < address)
        return false;
    auto* dst = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        iovec local{dst + done, size - done};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address + done)), size - done};
        ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A short read means the next page is not mapped; reading on would fail the same way.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform
