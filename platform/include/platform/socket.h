#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

/// The address that binds a socket to every local interface.
inline constexpr in_addr_t kAnyAddress = INADDR_ANY;

/// Owner of one socket descriptor (move-only); closed when destroyed.
class Socket {
  public:
    Socket() = default;
    /// Takes ownership of `fd` (may be -1).
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept : fd_(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;

    /// A new IPv4 UDP socket (invalid on failure).
    static Socket Udp();
    /// A new IPv4 TCP socket (invalid on failure).
    static Socket Tcp();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    /// Gives up ownership and returns the descriptor.
    int Release();
    /// Closes the descriptor now.
    void Close();

    bool SetNonBlocking(bool on = true);
    bool SetBroadcast(bool on = true);
    bool SetReuseAddress(bool on = true);
    /// Receive time-out for blocking reads; 0 disables it.
    bool SetReceiveTimeoutMs(int ms);

    /// Asks for a kernel receive buffer of `bytes` (SO_RCVBUF).
    bool SetReceiveBufferSize(int bytes);
    /// Waits until a datagram, connection data or a close can be read, at most `timeoutMs`.
    /// Returns 1 when readable, 0 on time-out, -1 on error.
    int WaitReadable(int timeoutMs) const;
    /// Binds to `address`:`port` (host byte order; port 0 picks a free one).
    bool Bind(in_addr_t addressHostOrder, uint16_t port);
    /// The locally bound port (host order), or 0.
    uint16_t LocalPort() const;

    /// Sends one datagram to `addressHostOrder`:`port`. Returns bytes sent or -1.
    int SendTo(const void* data, size_t size, in_addr_t addressHostOrder, uint16_t port);
    /// Sends one datagram without waiting (MSG_DONTWAIT). Returns bytes sent, 0 when the send
    /// buffer is full, -1 on any other error.
    int SendToNoWait(const void* data, size_t size, in_addr_t addressHostOrder, uint16_t port);
    /// Receives one datagram without waiting (MSG_DONTWAIT). Returns its length, 0 when
    /// nothing waits (a zero-length datagram also gives 0), -1 on error. `fromHostOrder`
    /// receives the sender address when given.
    int ReceiveFrom(void* out, size_t size, in_addr_t* fromHostOrder = nullptr,
                    uint16_t* fromPort = nullptr);

    /// Starts a TCP connection and waits up to `timeoutMs` for it. Returns true once connected.
    /// The socket is left non-blocking either way.
    bool Connect(in_addr_t addressHostOrder, uint16_t port, int timeoutMs);
    /// Listens for TCP connections (after Bind).
    bool Listen(int backlog = 4);
    /// Takes a waiting connection without blocking; invalid when none is waiting.
    Socket Accept();
    /// Sends on a connected socket without blocking. Returns bytes sent, 0 when the send buffer
    /// is full, -1 on error (a broken connection does not raise SIGPIPE).
    int Send(const void* data, size_t size);
    /// Receives on a connected socket without blocking. Returns bytes read, 0 when nothing
    /// waits, -1 on error or when the peer closed the connection.
    int Receive(void* out, size_t size);

  private:
    int fd_ = -1;
};

/// True when the socket library is usable (always, on Linux, unless forced off for a test).
bool SocketsStarted();

/// Makes SocketsStarted() report a start-up failure, to test the paths that handle it.
void SetSocketsStartupFailureForTesting(bool fail);

/// Destination of broadcasts, host byte order: 255.255.255.255, or the IPv4 address named by
/// the environment variable ORMCS_BROADCAST_ADDR (tests use 127.255.255.255). An invalid
/// value is ignored with one warning on stderr.
in_addr_t BroadcastAddress();

/// What the kernel makes of a datagram to `addressHostOrder`:`port` from a socket without
/// SO_BROADCAST, asked without sending anything (a UDP connect).
enum class UdpRoute {
    kSendable,     ///< it would go out
    kBroadcast,    ///< a broadcast address of a local network: every send is refused
    kUnreachable,  ///< no route now (the network may come up later)
};
UdpRoute UdpRouteTo(in_addr_t addressHostOrder, uint16_t port);

/// Parses dotted IPv4 text into host byte order.
std::optional<in_addr_t> ParseIpv4(const char* text);

}  // namespace platform
