#include "platform/tcp_stream.h"

#include "platform/socket_errors.h"

#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Real time on purpose: a test clock that stands still must not make a send wait forever.
uint64_t MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Frames are small and sent one by one; waiting to coalesce them only adds latency.
void DisableNagle(const Socket& s) {
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The OS error of a failed connect with what usually helps.
std::string ConnectErrorText(int err, int timeoutMs) {
    switch (err) {
        case ETIMEDOUT:
            return "no answer within " + std::to_string(timeoutMs) +
                   " ms (is the controller on, and on this network?)";
        case ECONNREFUSED:
            return std::string(std::strerror(err)) +
                   " (nothing listens on that port: is the controller on, and is the port right?)";
        case ENETUNREACH:
        case EHOSTUNREACH:
            return std::string(std::strerror(err)) +
                   " (check the address and that this computer is on the controller's network)";
        default:
            return std::strerror(err);
    }
}

}  // namespace

std::unique_ptr<TcpStream> TcpStream::Connect(in_addr_t addressHostOrder, uint16_t port,
                                              int timeoutMs) {
    return ConnectTcp(addressHostOrder, port, timeoutMs, nullptr);
}

std::unique_ptr<TcpStream> ConnectTcp(in_addr_t addressHostOrder, uint16_t port, int timeoutMs,
                                      std::string* error) {
    Socket s = Socket::Tcp();
    if (!s.valid() || !s.Connect(addressHostOrder, port, timeoutMs) || !s.SetNonBlocking(false)) {
        if (error != nullptr)
            *error = ConnectErrorText(errno, timeoutMs);
        return nullptr;
    }
    DisableNagle(s);
    return std::make_unique<TcpStream>(std::move(s));
}

bool TcpStream::SendAll(const void* data, size_t size, int timeoutMs) {
    if (!socket_.valid()) {
        return false;
    }
    const auto* p = static_cast<const char*>(data);
    const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    while (size > 0) {
        // MSG_DONTWAIT: the socket stays in blocking mode for its other users, but this send
        // must never wait inside the kernel for a peer that does not read.
        const ssize_t n = ::send(socket_.fd(), p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Abort();
            return false;
        }
        // The send buffer is full: wait for room, but no longer than the deadline.
        const uint64_t now = MonotonicMs();
        if (now >= deadline) {
            Abort();
            return false;
        }
        pollfd pfd{socket_.fd(), POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(deadline - now)) < 0 && errno != EINTR) {
            Abort();
            return false;
        }
        // An error or hang-up shows on the next send.
    }
    return true;
}

void TcpStream::Abort() {
    if (!socket_.valid()) {
        return;
    }
    // Linger 0: closing sends a reset and drops what is still queued, so the peer sees the
    // connection end instead of the start of a message whose rest never comes.
    linger off{1, 0};
    ::setsockopt(socket_.fd(), SOL_SOCKET, SO_LINGER, &off, sizeof off);
    socket_.Close();
}

int TcpStream::ReceiveNow(void* out, size_t size) {
    return socket_.valid() ? socket_.Receive(out, size) : -1;
}

int TcpStream::OutputQueued() const {
    int queued = 0;
    return socket_.valid() && ::ioctl(socket_.fd(), SIOCOUTQNSD, &queued) == 0 && queued > 0
               ? queued
               : 0;
}

void TcpStream::ShutdownBoth() {
    if (socket_.valid()) {
        ::shutdown(socket_.fd(), SHUT_RDWR);
    }
}

std::unique_ptr<TcpListener> TcpListener::Listen(in_addr_t addressHostOrder, uint16_t port) {
    Socket s = Socket::Tcp();
    if (!s.valid() || !s.SetReuseAddress(true) || !s.Bind(addressHostOrder, port) || !s.Listen()) {
        return nullptr;
    }
    return std::unique_ptr<TcpListener>(new TcpListener(std::move(s)));
}

std::unique_ptr<TcpStream> TcpListener::Accept(int timeoutMs) {
    if (socket_.WaitReadable(timeoutMs) != 1) {
        return nullptr;
    }
    Socket peer = socket_.Accept();
    if (!peer.valid() || !peer.SetNonBlocking(false)) {
        return nullptr;
    }
    DisableNagle(peer);
    return std::make_unique<TcpStream>(std::move(peer));
}

}  // namespace platform
