#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A program this process started, owned until its end has been collected.
///
/// Programs are started directly (posix_spawn), never through a shell, so nothing in a name or
/// an argument is interpreted. Dropping the object before the program ended leaves the program
/// running: an installer the user opened outlives the window that started it.
class ChildProcess {
  public:
    /// Starts `program` (a path; the search path is not used) with `args` as its arguments.
    /// The child gets this process's environment, an empty signal mask and the default
    /// handling of every signal. Empty and `error` filled when it could not be started.
    static std::optional<ChildProcess> Start(const std::filesystem::path& program,
                                             const std::vector<std::string>& args,
                                             std::string* error = nullptr);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    int pid() const { return pid_; }

    /// Blocks until the program has ended. Returns its exit code, 128 + the signal number when
    /// a signal ended it, or -1 when the end cannot be collected.
    int Wait();
    /// Collects the end without blocking: true (and `exitCode`, as Wait) once it has ended.
    bool TryWait(int* exitCode = nullptr);
    /// A descriptor that becomes readable when the program ends (for an event loop to watch),
    /// or -1 where the kernel offers none; then poll TryWait.
    int exitDescriptor() const { return pidfd_; }

  private:
    ChildProcess(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    void Release();

    int pid_ = -1;
    int pidfd_ = -1;
    bool collected_ = false;
    int exitCode_ = -1;
};

}  // namespace platform
