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

    /// Sends every byte (blocking). False on error, including a peer that has gone; never
    /// raises SIGPIPE.
    bool SendAll(const void* data, size_t size);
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
