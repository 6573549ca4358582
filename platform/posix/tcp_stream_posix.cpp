#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

sockaddr_in MakeAddress(in_addr_t addressHostOrder, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(addressHostOrder);
    a.sin_port = htons(port);
    return a;
}

int PollOne(int fd, short events, int timeoutMs, short* revents) {
    pollfd p{};
    p.fd = fd;
    p.events = events;
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    *revents = p.revents;
    return r;
}

}  // namespace

std::unique_ptr<TcpStream> TcpStream::Connect(in_addr_t addressHostOrder, uint16_t port,
                                              int timeoutMs) {
    Socket s = Socket::Tcp();
    if (!s.valid() || !s.SetNonBlocking(true)) {
        return nullptr;
    }
    const sockaddr_in a = MakeAddress(addressHostOrder, port);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            return nullptr;
        }
        short revents = 0;
        if (PollOne(s.fd(), POLLOUT, timeoutMs < 0 ? 0 : timeoutMs, &revents) <= 0) {
            return nullptr;  // time-out or poll failure
        }
        // Writable also means "failed"; the pending error tells which.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            return nullptr;
        }
    }
    if (!s.SetNonBlocking(false)) {
        return nullptr;
    }
    // Frames are small and sent one by one; waiting to coalesce them only adds latency.
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<TcpStream>(std::move(s));
}

bool TcpStream::SendAll(const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(socket_.fd(), p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int TcpStream::ReceiveNow(void* out, size_t size) {
    if (socket_.fd() < 0) {
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(socket_.fd(), out, size, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        return static_cast<int>(n);
    }
    if (n == 0) {
        return size == 0 ? 0 : -1;  // orderly close by the peer
    }
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

void TcpStream::ShutdownBoth() {
    if (socket_.fd() >= 0) {
        ::shutdown(socket_.fd(), SHUT_RDWR);
    }
}

std::unique_ptr<TcpListener> TcpListener::Listen(in_addr_t addressHostOrder, uint16_t port) {
    Socket s = Socket::Tcp();
    if (!s.valid() || !s.SetReuseAddress(true) || !s.Bind(addressHostOrder, port) ||
        ::listen(s.fd(), 4) != 0) {
        return nullptr;
    }
    return std::unique_ptr<TcpListener>(new TcpListener(std::move(s)));
}

std::unique_ptr<TcpStream> TcpListener::Accept(int timeoutMs) {
    short revents = 0;
    if (PollOne(socket_.fd(), POLLIN, timeoutMs < 0 ? 0 : timeoutMs, &revents) <= 0) {
        return nullptr;
    }
    int fd;
    do {
        fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<TcpStream>(Socket(fd));
}

}  // namespace platform
