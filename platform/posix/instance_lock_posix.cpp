#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "platform/users.h"

namespace platform {

namespace {

bool ValidName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

// The runtime folder is this user's alone (see RuntimeDir), so nobody else can make, link or
// lock a file of this name before us.
std::filesystem::path PerUserFile(std::string_view name, const char* suffix, std::string* reason) {
    const std::filesystem::path dir = RuntimeDir(reason);
    if (dir.empty())
        return {};
    return dir / (std::string(name) + suffix);
}

}  // namespace

std::filesystem::path InstanceSocketPath(std::string_view name) {
    if (!ValidName(name))
        return {};
    return PerUserFile(name, ".sock", nullptr);
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(std::string_view name, Failure* failure) {
    std::string scratch;
    std::string* reason = failure != nullptr ? &failure->reason : &scratch;
    if (!ValidName(name)) {
        *reason = "\"" + std::string(name) + "\" is not a lock name";
        return nullptr;
    }
    const std::string path = PerUserFile(name, ".lock", reason).string();
    if (path.empty())
        return nullptr;
    // The file itself stays; only the lock on it matters, and the kernel drops that when the
    // process ends in any way, so a crash never blocks the next start.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        *reason = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned>(st.st_uid) != CurrentUserId()) {
        *reason = path + " is not a file of this user's";
        ::close(fd);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *reason = "another copy is running (it holds " + path + ")";
        if (failure != nullptr)
            failure->anotherCopy = true;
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
