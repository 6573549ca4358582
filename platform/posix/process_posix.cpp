#include "platform/process.h"

#include <dirent.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

bool ReadSmallFile(const std::string& path, std::string& out, size_t limit = 4096) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.resize(limit);
    in.read(out.data(), static_cast<std::streamsize>(limit));
    out.resize(static_cast<size_t>(in.gcount()));
    return true;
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
    while (dirent* e = ::readdir(dir)) {
        int pid = ParsePid(e->d_name);
        if (pid == 0)
            continue;
        std::string base = "/proc/" + std::string(e->d_name);
        std::string text;
        // Kernel threads and processes that exit meanwhile have an empty or missing cmdline.
        if (!ReadSmallFile(base + "/cmdline", text))
            continue;
        std::string name = ExecutableBaseName(text);
        if (name.empty()) {
            if (!ReadSmallFile(base + "/comm", text, 64))
                continue;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
                text.pop_back();
            name = text;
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
    std::string stat;
    if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", stat, 512))
        return false;
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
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
