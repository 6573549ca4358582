#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/socket.h"

namespace platform {

/// A connected TCP stream (move-only owner of its socket).
class TcpStream {
  public:
    /// Connects to `addressHostOrder`:`port`, waiting at most `timeoutMs` for the connection
    /// (a non-blocking connect, so an unreachable board cannot stall the caller). Returns
    /// nullptr on refusal, error or time-out. The stream is left in blocking mode.
    static std::unique_ptr<TcpStream> Connect(in_addr_t addressHostOrder, uint16_t port,
                                              int timeoutMs);
    /// Takes an accepted descriptor.
    explicit TcpStream(Socket socket) : socket_(std::move(socket)) {}

    /// How long SendAll waits at most, unless told otherwise: a peer that takes no byte for
    /// this long (its receive window stays full) is treated as gone.
    static constexpr int kSendTimeoutMs = 500;

    /// Sends every byte within @p timeoutMs (real time, whatever clock a test installed).
    /// False on error, on a peer that has gone and when the time runs out; never raises
    /// SIGPIPE. A send that fails may have put part of the bytes on the wire, so the stream is
    /// then aborted: its socket is closed with a reset, the peer never receives the rest of
    /// a half-sent message, and every later call fails at once (broken() is true).
    bool SendAll(const void* data, size_t size, int timeoutMs = kSendTimeoutMs);
    /// True once a send failed and the stream was aborted.
    bool broken() const { return !socket_.valid(); }
    /// Reads what is waiting without blocking: bytes read (> 0), 0 when nothing waits, -1 when
    /// the peer closed the connection or an error occurred.
    int ReceiveNow(void* out, size_t size);
    /// Bytes in the send queue not sent yet, because the peer's receive window is full
    /// (SIOCOUTQNSD); 0 when unknown. Sent bytes that wait for their (possibly delayed)
    /// acknowledgement do not count.
    int OutputQueued() const;
    /// Shuts both directions down (the socket stays owned until destruction).
    void ShutdownBoth();

    int fd() const { return socket_.fd(); }

  private:
    // Closes the socket with a reset (see SendAll).
    void Abort();

    Socket socket_;
};

/// A listening TCP socket.
class TcpListener {
  public:
    /// Listens on `addressHostOrder`:`port` (port 0 picks a free one). nullptr on failure.
    static std::unique_ptr<TcpListener> Listen(in_addr_t addressHostOrder, uint16_t port);
    /// The bound port, host order.
    uint16_t port() const { return socket_.LocalPort(); }
    /// Waits at most `timeoutMs` for a connection; nullptr when none arrived.
    std::unique_ptr<TcpStream> Accept(int timeoutMs);

    int fd() const { return socket_.fd(); }

  private:
    explicit TcpListener(Socket socket) : socket_(std::move(socket)) {}
    Socket socket_;
};

}  // namespace platform
