#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/tcp_stream.h"
#include "rx_framer.h"

namespace engine {

/// The TCP side of the board link. A peer that closes the connection (or a receive error) marks
/// the link closed: every write then fails and polls read nothing until the next Open. A write
/// the board does not take within platform::TcpStream::kSendTimeoutMs breaks the link the same
/// way (the connection is reset, so the board never gets the rest of a cut frame): the thread
/// that writes never waits longer than that for a board that stopped reading.
class TcpLink {
  public:
    /// Connect time-out of every open, ms.
    static constexpr int kConnectTimeoutMs = 1000;

    /// Connects to @p ipv4HostOrder:@p port. Closes any previous connection first.
    bool Open(std::uint32_t ipv4HostOrder, int port);
    /// Shuts the connection down in both directions and closes it.
    void Close();
    /// True while a connection exists and the peer has not closed it.
    bool IsConnected() const {
        return stream_ != nullptr && connected_ && !closedByPeer_ && !stream_->broken();
    }
    /// True while a socket exists (connected or closed by the peer).
    bool HasSocket() const { return stream_ != nullptr; }
    bool closedByPeer() const { return closedByPeer_; }

    /// Sends every byte within the send time-out; false at once when not connected or closed
    /// by the peer, and false (the link then broken) when the bytes could not all be sent.
    bool Write(const std::uint8_t* data, std::size_t len);
    /// Bytes sent but not yet taken by the peer (0 when not connected).
    int OutputQueued() const { return IsConnected() ? stream_->OutputQueued() : 0; }
    /// One non-blocking poll: reads up to 128 bytes into the framer. Returns true when bytes
    /// were received.
    bool Poll();

    /// Why the last Open failed ("a.b.c.d:port: " and the OS error with the usual remedy);
    /// empty after a successful open.
    const std::string& lastError() const { return lastError_; }

    /// The receive framer of this link (configured by the owner).
    RxFramer& framer() { return framer_; }

  private:
    std::unique_ptr<platform::TcpStream> stream_;
    bool connected_ = false;
    bool closedByPeer_ = false;
    RxFramer framer_;
    std::string lastError_;
};

}  // namespace engine
