/*
 * Waits in one poll on standard input, the stop descriptor and an optional queue descriptor, then
 * reports stop, queue readiness and up to 256 bytes of input.
 */
#include "platform/console_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ConsoleEvents WaitForConsole(const TerminationSignals& stop, bool readInput, int timeoutMs,
                             int queueDescriptor) {
    ConsoleEvents ev;
    // poll() skips entries with a negative descriptor.
    pollfd fds[3] = {{readInput ? STDIN_FILENO : -1, POLLIN, 0},
                     {stop.wakeDescriptor(), POLLIN, 0},
                     {queueDescriptor, POLLIN, 0}};
    ::poll(fds, 3, timeoutMs < 0 ? -1 : timeoutMs);
    ev.stopRequested = stop.StopRequested();
    ev.queueReady = (fds[2].revents & POLLIN) != 0;
    if (!readInput)
        return ev;
    // POLLNVAL means standard input is not an open descriptor, so input counts as ended.
    if (fds[0].revents & POLLNVAL) {
        ev.inputEnded = true;
    } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // An interrupted or would-block read is not an end; the next call reads again.
        if (n > 0)
            ev.input.assign(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            ev.inputEnded = true;  // end of input, or the terminal is gone
    }
    return ev;
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
