/*
 * Wraps IPv4 UDP and TCP sockets behind the Socket class, which owns one descriptor that Close,
 * Release, move assignment and the destructor either hand over or shut. Addresses and ports are
 * taken and returned in host order and converted only when a sockaddr_in is built. Most sends and
 * receives pass MSG_DONTWAIT on each call, so they never wait whatever the descriptor's blocking
 * mode, and they report a full buffer or nothing waiting as 0 and other failures as -1. Free
 * helpers probe a port, a route and the broadcast address with short-lived sockets.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/socket_errors.h"
#include "process_state.h"

namespace platform {
namespace {

sockaddr_in MakeAddress(in_addr_t addressHostOrder, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(addressHostOrder);
    a.sin_port = htons(port);
    return a;
}

bool SetIntOption(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace

Socket::~Socket() {
    Close();
}

// The self-check matters: without it Close() would shut the very descriptor about to be taken. The
// other socket is left holding -1, so its destructor closes nothing.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// A failed socket() leaves the Socket holding -1; CLOEXEC keeps the descriptor out of started
// child processes.
Socket Socket::Udp() {
    return Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}
Socket Socket::Tcp() {
    return Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

// After this the caller owns the descriptor and this Socket will not close it.
int Socket::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Reads the current flags first so that only O_NONBLOCK changes and the other status flags are
// kept.
bool Socket::SetNonBlocking(bool on) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(fd_, F_SETFL, flags) == 0;
}

bool Socket::SetBroadcast(bool on) {
    return SetIntOption(fd_, SOL_SOCKET, SO_BROADCAST, on);
}
bool Socket::SetReuseAddress(bool on) {
    return SetIntOption(fd_, SOL_SOCKET, SO_REUSEADDR, on);
}

// Zero or a negative value leaves the timeval at zero, which SO_RCVTIMEO takes as no time-out at
// all. For example, 1500 ms becomes 1 s and 500000 us.
bool Socket::SetReceiveTimeoutMs(int ms) {
    timeval tv{};
    if (ms > 0) {
        tv.tv_sec = ms / 1000;
        tv.tv_usec = (ms % 1000) * 1000;
    }
    return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool Socket::SetReceiveBufferSize(int bytes) {
    return SetIntOption(fd_, SOL_SOCKET, SO_RCVBUF, bytes);
}

// Returns 1 as soon as poll reports the descriptor ready, which includes an error or hang-up, 0 on
// time-out, and -1 on failure or with no descriptor. A negative time-out checks once without
// waiting rather than waiting forever.
int Socket::WaitReadable(int timeoutMs) const {
    if (fd_ < 0)
        return -1;
    pollfd p{};
    p.fd = fd_;
    p.events = POLLIN;
    int r;
    // A signal cuts the wait short; it is simply waited again.
    do {
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    return r > 0 ? 1 : 0;
}

bool Socket::Bind(in_addr_t addressHostOrder, uint16_t port) {
    sockaddr_in a = MakeAddress(addressHostOrder, port);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

// After a bind to port 0 this gives the port the system chose; it gives 0 on failure.
uint16_t Socket::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int Socket::SendTo(const void* data, size_t size, in_addr_t addressHostOrder, uint16_t port) {
    sockaddr_in a = MakeAddress(addressHostOrder, port);
    ssize_t n =
        ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n < 0 ? -1 : static_cast<int>(n);
}

// A full send queue (EAGAIN, EWOULDBLOCK or ENOBUFS) gives 0, meaning the datagram was not sent,
// rather than an error.
int Socket::SendToNoWait(const void* data, size_t size, in_addr_t addressHostOrder, uint16_t port) {
    sockaddr_in a = MakeAddress(addressHostOrder, port);
    ssize_t n;
    do {
        n = ::sendto(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) ? 0 : -1;
    return static_cast<int>(n);
}

// A result of 0 means either nothing is waiting or an empty datagram arrived. The sender's address
// is filled in only when a datagram was read.
int Socket::ReceiveFrom(void* out, size_t size, in_addr_t* fromHostOrder, uint16_t* fromPort) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t n;
    do {
        n = ::recvfrom(fd_, out, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &len);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    if (fromHostOrder != nullptr)
        *fromHostOrder = ntohl(a.sin_addr.s_addr);
    if (fromPort != nullptr)
        *fromPort = ntohs(a.sin_port);
    return static_cast<int>(n);
}

// Leaves the socket non-blocking whatever the outcome; a caller wanting blocking I/O must switch
// it back. A time-out of 0 or less checks once, so it fails with ETIMEDOUT unless the attempt has
// already ended. After EINTR the connect goes on in the background, so it is waited for like
// EINPROGRESS.
bool Socket::Connect(in_addr_t addressHostOrder, uint16_t port, int timeoutMs) {
    if (!SetNonBlocking(true))
        return false;
    sockaddr_in a = MakeAddress(addressHostOrder, port);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    pollfd p{fd_, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
        // errno tells the caller why: a time-out has no errno of its own.
        if (r == 0)
            errno = ETIMEDOUT;
        return false;
    }
    // Writable means the attempt ended; SO_ERROR says how.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return false;
    if (err != 0) {
        errno = err;
        return false;
    }
    return true;
}

// An empty string means the bind worked. The test socket closes on return, so the port is free
// again and another program may take it before the caller binds.
std::string UdpPortBindError(uint16_t port) {
    Socket s = Socket::Udp();
    if (!s.valid())
        return std::strerror(errno);
    if (s.Bind(kAnyAddress, port))
        return {};
    const int err = errno;
    if (err == EADDRINUSE)
        return "another program uses UDP port " + std::to_string(port);
    return "UDP port " + std::to_string(port) + ": " + std::strerror(err);
}

bool Socket::Listen(int backlog) {
    return ::listen(fd_, backlog) == 0;
}

// The accepted socket is non-blocking and close-on-exec; it is invalid when nothing was pending.
Socket Socket::Accept() {
    return Socket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
}

int Socket::Send(const void* data, size_t size) {
    ssize_t n;
    do {
        n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
}

// A zero-byte recv would return 0, which is read below as the peer closing, so an empty request
// returns early. A result of -1 covers both a close and an error.
int Socket::Receive(void* out, size_t size) {
    if (size == 0)
        return 0;
    ssize_t n;
    do {
        n = ::recv(fd_, out, size, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return -1;  // orderly close by the peer
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
}

// On this platform the only thing that can fail here is the flag set for tests.
bool SocketsStarted() {
    return !detail::TheProcessState().socketsStartupFails.load();
}

void SetSocketsStartupFailureForTesting(bool fail) {
    detail::TheProcessState().socketsStartupFails.store(fail);
}

// A connect on a UDP socket sends nothing; it only picks a route, which shows whether sends would
// be refused.
UdpRoute UdpRouteTo(in_addr_t addressHostOrder, uint16_t port) {
    Socket probe = Socket::Udp();
    if (!probe.valid())
        return UdpRoute::kSendable;  // nothing to ask with: the sends will tell
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(addressHostOrder);
    to.sin_port = htons(port);
    if (::connect(probe.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return UdpRoute::kSendable;
    // A connect to a broadcast route fails as every sendto there would, with EACCES.
    if (errno == EACCES)
        return UdpRoute::kBroadcast;
    return UdpRoute::kUnreachable;
}

// The result is in host order; an empty or partial address such as "10.1" fails.
std::optional<in_addr_t> ParseIpv4(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    in_addr a{};
    // inet_pton accepts only the plain dotted-quad form, unlike inet_addr.
    if (::inet_pton(AF_INET, text, &a) != 1)
        return std::nullopt;
    return ntohl(a.s_addr);
}

// The variable is read on every call, but the warning about a bad value is printed only once per
// process, even if the value later changes.
in_addr_t BroadcastAddress() {
    const char* env = std::getenv("ORMCS_BROADCAST_ADDR");
    if (env == nullptr || *env == '\0')
        return INADDR_BROADCAST;
    if (auto a = ParseIpv4(env))
        return *a;
    static std::once_flag warned;
    std::call_once(warned, [env] {
        std::fprintf(stderr,
                     "ORMCS_BROADCAST_ADDR=\"%s\" is not an IPv4 address; using 255.255.255.255\n",
                     env);
    });
    return INADDR_BROADCAST;
}

}  // namespace platform
