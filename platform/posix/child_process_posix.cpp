/*
 * Starts a program as a child process through posix_spawn and records how it ended. Start() builds
 * the argument vector, resets the child's signal mask and dispositions through SpawnAttributes,
 * and opens a pidfd when the system call exists. Wait() blocks and TryWait() polls with waitpid.
 * Both record the result once in collected_ and exitCode_, so later calls return it again without
 * waiting. Release() reaps a child that has already ended before it closes the pidfd.
 */
#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace platform {

namespace {

// Returns -1 when pidfd_open was unknown at build time or fails, so a ChildProcess may hold no
// pidfd.
int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
    // Close-on-exec is implied for pidfds.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// Turns a waitpid status into one code: the exit status, or 128 plus the signal number for a
// killed child (SIGKILL, 9, gives 137), else -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Owns the spawn attributes for the length of one start.
class SpawnAttributes {
  public:
    SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
    ~SpawnAttributes() {
        if (ok_)
            ::posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // This program ignores SIGPIPE and may block signals on its threads; the child must not
    // inherit either.
    bool ResetSignals() {
        if (!ok_)
            return false;
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        // The child starts with an empty signal mask and every signal at its default action; the
        // start goes ahead only if all three calls succeed.
        return ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
               ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
                   0;
    }
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                std::string* error) {
    const std::string path = program.string();
    std::vector<char*> argv;
    // The pointers borrow from path and args, which outlive the posix_spawn call; argv[0] is the
    // program path itself.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnAttributes attr;
    if (!attr.ResetSignals()) {
        if (error != nullptr)
            *error = "cannot prepare the program start";
        return std::nullopt;
    }
    pid_t pid = -1;
    // posix_spawn does no PATH search and returns an error number instead of setting errno, hence
    // strerror(rc).
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, attr.get(), argv.data(), environ);
    if (rc != 0) {
        if (error != nullptr)
            *error = path + ": " + std::strerror(rc);
        return std::nullopt;
    }
    return ChildProcess(pid, OpenPidFd(pid));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      collected_(other.collected_),
      exitCode_(other.exitCode_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::exchange(other.pidfd_, -1);
        collected_ = other.collected_;
        exitCode_ = other.exitCode_;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Release();
}

void ChildProcess::Release() {
    // Collect an end that already happened; a program still running is left to run.
    if (pid_ > 0 && !collected_)
        TryWait();
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
    pid_ = -1;
}

int ChildProcess::Wait() {
    if (collected_ || pid_ <= 0)
        return exitCode_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    collected_ = true;
    // A failed waitpid (for example ECHILD) still marks the child collected, with -1 as its code.
    exitCode_ = r == pid_ ? ExitCodeOf(status) : -1;
    return exitCode_;
}

bool ChildProcess::TryWait(int* exitCode) {
    if (!collected_ && pid_ > 0) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // 0 means the child still runs; nothing is recorded and a later call asks again.
        if (r == 0)
            return false;
        collected_ = true;
        exitCode_ = r == pid_ ? ExitCodeOf(status) : -1;
    }
    // An already collected or empty handle returns true with the stored code.
    if (exitCode != nullptr)
        *exitCode = exitCode_;
    return true;
}

}  // namespace platform
