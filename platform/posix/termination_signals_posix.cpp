#include "platform/termination_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

// SIGQUIT (Ctrl-backslash on a terminal, or sent by scripts that want a program gone) would
// otherwise end the process at once with a core dump: no return to centre, no link closed, the
// shared blocks left behind. It is a request to end like the others.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// The handler may only touch lock-free atomics and call async-signal-safe functions, so the
// installed instance's state lives here rather than in the object.
std::atomic<bool> g_installed{false};
std::atomic<int> g_wakeWrite{-1};
std::atomic<int> g_firstSignal{0};

struct sigaction g_previous[kStopSignalCount];
struct sigaction g_previousPipe;

void OnStopSignal(int sig) {
    const int savedErrno = errno;
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, sig);
    const char c = 's';
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite.load(), &c, 1);
    errno = savedErrno;
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGQUIT:
            return "SIGQUIT";
        default:
            return "";
    }
}

}  // namespace

std::unique_ptr<TerminationSignals> TerminationSignals::Install() {
    bool expected = false;
    if (!g_installed.compare_exchange_strong(expected, true))
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_installed = false;
        return nullptr;
    }
    g_firstSignal = 0;
    g_wakeWrite = fds[1];
    std::unique_ptr<TerminationSignals> self(new TerminationSignals(fds[0], fds[1]));

    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : kStopSignals)
        ::sigaddset(&sa.sa_mask, sig);
    // Restarting keeps the other threads' blocking calls from failing with EINTR; the main
    // loop learns of the request through the pipe, not through an interrupted call.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kStopSignalCount; ++i)
        ::sigaction(kStopSignals[i], &sa, &g_previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipe);

    // A signal the process got before (a hang-up while starting) must still be seen: unblock
    // them in case the parent left them blocked.
    sigset_t set;
    ::sigemptyset(&set);
    for (int sig : kStopSignals)
        ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return self;
}

TerminationSignals::~TerminationSignals() {
    for (int i = 0; i < kStopSignalCount; ++i)
        ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
    ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_wakeWrite = -1;
    ::close(wakeWrite_);
    ::close(wakeRead_);
    g_installed = false;
}

bool TerminationSignals::StopRequested() const {
    return g_firstSignal.load() != 0;
}

std::string TerminationSignals::StopReason() const {
    return SignalName(g_firstSignal.load());
}

bool TerminationSignals::WaitForStop(int timeoutMs) const {
    if (StopRequested())
        return true;
    pollfd fd{wakeRead_, POLLIN, 0};
    ::poll(&fd, 1, timeoutMs < 0 ? 0 : timeoutMs);
    return StopRequested();
}

}  // namespace platform
