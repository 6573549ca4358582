#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/paths.h"

namespace platform {

namespace {

bool ValidName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

std::filesystem::path PerUserFile(std::string_view name, const char* suffix) {
    std::filesystem::path dir = RuntimeDir();
    std::string file(name);
    // /tmp is shared by every user: another user's file of the same name would otherwise make
    // us believe a copy is running. The per-user runtime folder needs no such suffix.
    if (dir == "/tmp")
        file += "-" + std::to_string(::getuid());
    return dir / (file + suffix);
}

}  // namespace

std::filesystem::path InstanceSocketPath(std::string_view name) {
    if (!ValidName(name))
        return {};
    return PerUserFile(name, ".sock");
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(std::string_view name) {
    if (!ValidName(name))
        return nullptr;
    const std::string path = PerUserFile(name, ".lock").string();
    // The file itself stays; only the lock on it matters, and the kernel drops that when the
    // process ends in any way, so a crash never blocks the next start.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace platform
