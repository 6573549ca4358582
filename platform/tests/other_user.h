// A second local user for tests that run as root: objects handed to another uid with fchown,
// and checks run in a forked child that has become an ordinary user.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace platform::testing {

/// The other user, whose objects must not be taken ("nobody").
inline constexpr unsigned kOtherUid = 65534;
/// An ordinary user that owns the rig in a child that dropped root.
inline constexpr unsigned kOwnerUid = 60123;

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

/// Runs `body` in a forked child that has become user `uid` (real, effective and saved ids,
/// no supplementary groups) and returns its exit status: 0 when all was as expected, else the
/// number of the first expectation that failed. A child that hangs is ended after `limitS`
/// seconds (128 + SIGALRM).
inline int RunAsUser(unsigned uid, const std::function<int()>& body, unsigned limitS = 20) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::alarm(limitS);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace platform::testing
