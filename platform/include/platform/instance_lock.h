#pragma once

#include <memory>
#include <string_view>

namespace platform {

/// Allows one running copy of a program per user session: an exclusive flock on
/// "<RuntimeDir>/<name>.lock" ("/tmp/<name>-<uid>.lock" without a runtime folder), released when
/// the lock object is destroyed or the process ends.
///
/// Asking the running copy to show its window (a local socket beside the lock file) is
/// planned for the control program and not provided here yet.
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

}  // namespace platform
