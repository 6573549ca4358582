/*
 * Opens a pseudo-terminal master in raw, non-blocking mode and moves bytes through it without
 * blocking. Create returns null if opening, granting, unlocking or naming the device fails, and
 * the destructor closes the descriptor. Read reports 0 when nothing waits or no program holds the
 * device side. Write retries until all bytes are out or its time limit passes.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace platform {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Create() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Raw on this side too, so no byte (STX, ETX, ACK, 0x11/0x13) is interpreted or echoed.
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    // `name` is the device-side path that another program opens to talk to this side.
    return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(fd, name));
}

PseudoTerminal::~PseudoTerminal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int PseudoTerminal::Read(void* out, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd_, out, size);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) {
        return static_cast<int>(n);
    }
    // EIO: no program has the device side open (yet, or any more); not an error here.
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) ? 0 : -1;
}

bool PseudoTerminal::WaitReadable(int timeoutMs) {
    pollfd p{};
    p.fd = fd_;
    p.events = POLLIN;
    int r;
    do {
        // A negative timeout checks once without waiting rather than waiting forever.
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN) != 0;
}

int PseudoTerminal::Write(const void* data, size_t size, int timeoutMs) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    const uint64_t start = NowMs();
    while (done < size) {
        const ssize_t n = ::write(fd_, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return -1;
        }
        // Returns the partial count on timeout: with 30 bytes asked and only 10 accepted before
        // the limit, the caller gets 10.
        if (NowMs() - start >= static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs)) {
            break;
        }
        pollfd q{};
        q.fd = fd_;
        q.events = POLLOUT;
        ::poll(&q, 1, 1);
    }
    return static_cast<int>(done);
}

}  // namespace platform
