#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// Allows one running copy of a program per user: an exclusive flock on
/// "<RuntimeDir>/<name>.lock", released when the lock object is destroyed or the process ends.
/// RuntimeDir() is a folder only this user can create in, so another user can neither hold the
/// lock first nor plant a link under its name.
///
/// A window program pairs the lock with a local socket at InstanceSocketPath(name), on which the
/// running copy listens and a second start asks it to show its window.
class InstanceLock {
  public:
    /// Why Acquire() gave no lock.
    struct Failure {
        /// Another copy holds the lock (rather than: the lock file cannot be had).
        bool anotherCopy = false;
        std::string reason;
    };

    /// Returns the lock when this is the only copy, or nullptr when another copy holds it
    /// or the lock file cannot be made; `failure` then says which.
    static std::unique_ptr<InstanceLock> Acquire(std::string_view name, Failure* failure = nullptr);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// Path of the per-user local socket that belongs to the lock `name`: beside the lock file,
/// "<RuntimeDir>/<name>.sock". Empty for a name the lock would refuse, or when this user has no
/// runtime folder.
std::filesystem::path InstanceSocketPath(std::string_view name);

}  // namespace platform
