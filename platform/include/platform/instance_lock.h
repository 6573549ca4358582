#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

/// Allows one running copy of a program per user session: an exclusive flock on
/// "<RuntimeDir>/<name>.lock" ("/tmp/<name>-<uid>.lock" without a runtime folder), released when
/// the lock object is destroyed or the process ends.
///
/// A window program pairs the lock with a local socket at InstanceSocketPath(name), on which the
/// running copy listens and a second start asks it to show its window.
class InstanceLock {
  public:
    /// Returns the lock when this is the only copy, or nullptr when another copy holds it
    /// (or the lock file cannot be made).
    static std::unique_ptr<InstanceLock> Acquire(std::string_view name);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// Path of the per-user local socket that belongs to the lock `name`: beside the lock file,
/// "<RuntimeDir>/<name>.sock" ("/tmp/<name>-<uid>.sock" without a runtime folder). Empty for a
/// name the lock would refuse.
std::filesystem::path InstanceSocketPath(std::string_view name);

}  // namespace platform
