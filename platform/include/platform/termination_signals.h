#pragma once

#include <memory>
#include <string>

namespace platform {

/// Turns every request to end the program - Ctrl-C (SIGINT), a termination request (SIGTERM),
/// the hang-up a terminal or SSH session sends when it closes (SIGHUP) and the quit key
/// Ctrl-backslash (SIGQUIT) - into one stop request that the main loop sees, so each of them ends
/// the program the same orderly way: actuators centred, links closed, shared blocks removed. While
/// installed, a write to a closed pipe or terminal fails with an error instead of killing the
/// process (SIGPIPE is ignored).
///
/// One instance per process at a time; destroying it restores the handling that was in place
/// before. Install it before starting threads that must not see the signals' default action.
class TerminationSignals {
  public:
    /// Installs the handlers. Returns nullptr when another instance is installed or the
    /// handlers cannot be installed.
    static std::unique_ptr<TerminationSignals> Install();

    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// True once a stop was requested. Does not wait.
    bool StopRequested() const;

    /// The name of the first signal that asked to stop ("SIGHUP"), empty before any.
    std::string StopReason() const;

    /// Waits up to `timeoutMs` for a stop request; true once one was made.
    bool WaitForStop(int timeoutMs) const;

    /// A descriptor that becomes readable when a stop is requested, so other waits inside the
    /// platform library can include it. Never read or closed by callers.
    int wakeDescriptor() const { return wakeRead_; }

  private:
    TerminationSignals(int wakeRead, int wakeWrite) : wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

}  // namespace platform
