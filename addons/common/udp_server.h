/// @file udp_server.h
/// @brief The UDP receiver the network adapters share.
#pragma once

#include <cstddef>
#include <cstdint>

#include <platform/socket.h>

#include "telemetry_forwarder.h"

namespace addon {

/// One bound UDP socket that hands out one datagram per receive. One instance per addon, alive
/// from library load to unload; its socket lives from open() to close().
class CUDPServer {
  public:
    /// Largest datagram accepted; a longer one makes receive() fail.
    static constexpr std::size_t kMaxDatagram = 2048;
    /// Longest wait for a datagram in one receive().
    static constexpr int kWaitMs = 100;

    CUDPServer() = default;
    CUDPServer(const CUDPServer&) = delete;
    CUDPServer& operator=(const CUDPServer&) = delete;

    /// Closes any open socket, then binds a new IPv4 UDP socket to any local address on `port`.
    /// 1 on success, 0 on failure (nothing left open).
    int open(std::uint16_t port);
    /// Sets the kernel receive buffer to `size` bytes. 1 on success, 0 on failure.
    int setReceiveBuffer(int size);
    /// Waits up to #kWaitMs (not at all once the host waits itself, see waitDescriptor()) for
    /// one datagram and copies it into `buffer` (at least #kMaxDatagram bytes). 1 with
    /// `length` = its size, or with `length` = 0 after a time-out or when nothing is there; 0 when
    /// no socket is open, waiting or receiving failed, or the datagram was longer than
    /// #kMaxDatagram (it is dropped). Nothing is forwarded here: the adapter forwards what it
    /// accepts (ReceiveSample()).
    int receive(std::uint8_t* buffer, int& length);
    /// Closes the socket and drops the forwarding targets. 1 when it is closed (or none was
    /// open).
    int close();

    /// The socket's descriptor for a host that waits on it, -1 when none is open. From this
    /// call until the socket is closed or reopened, receive() does not wait: the host only
    /// asks when the descriptor is readable or its own wait is over.
    int waitDescriptor();

    /// True while a socket is bound.
    bool isOpen() const { return open_; }
    /// Port the socket is bound to (host order), 0 when closed.
    std::uint16_t localPort() const { return socket_.LocalPort(); }

    /// Where copies of the accepted datagrams go (no targets until set or loaded).
    TelemetryForwarder& forwarder() { return forwarder_; }

  private:
    platform::Socket socket_;
    TelemetryForwarder forwarder_;
    bool open_ = false;
    bool hostWaits_ = false;  ///< receive() returns at once (the host polls the descriptor)
};

}  // namespace addon
