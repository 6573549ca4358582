/*
 * Opens, closes and polls the TCP connection of the board link. Open checks the socket library and
 * the port, connects with a time-out, and keeps a readable reason when it fails. Write and Poll
 * act only while IsConnected holds, and received bytes go straight into the link's framer. A
 * receive error marks the link closed by the peer, so later writes fail until the next Open.
 */
#include "tcp_link.h"

#include "platform/socket.h"
#include "platform/socket_errors.h"

namespace engine {

namespace {

std::string AddressText(std::uint32_t ip, int port) {
    return std::to_string((ip >> 24) & 0xFF) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
           std::to_string(port);
}

}  // namespace

bool TcpLink::Open(std::uint32_t ipv4HostOrder, int port) {
    Close();
    lastError_.clear();
    // Every socket operation of the library first checks that sockets are usable.
    if (!platform::SocketsStarted()) {
        lastError_ = "the socket library is not started";
        return false;
    }
    // A port outside 1-65535 would silently become another port if cut to 16 bits.
    if (port < 1 || port > 65535) {
        lastError_ = "TCP port " + std::to_string(port) + " is not a port number (1-65535)";
        return false;
    }
    std::string why;
    stream_ = platform::ConnectTcp(ipv4HostOrder, static_cast<std::uint16_t>(port),
                                   kConnectTimeoutMs, &why);
    if (!stream_) {
        lastError_ = AddressText(ipv4HostOrder, port) + ": " + why;
        return false;
    }
    connected_ = true;
    closedByPeer_ = false;
    // The framer is reset so that leftover bytes of an earlier connection cannot join the first
    // frame of this one.
    framer_.Reset();
    return true;
}

void TcpLink::Close() {
    if (stream_) {
        stream_->ShutdownBoth();
        stream_.reset();
    }
    connected_ = false;
    closedByPeer_ = true;
}

bool TcpLink::Write(const std::uint8_t* data, std::size_t len) {
    if (!IsConnected()) {
        return false;
    }
    return stream_->SendAll(data, len);
}

bool TcpLink::Poll() {
    if (!IsConnected()) {
        return false;
    }
    std::uint8_t buf[128];
    const int n = stream_->ReceiveNow(buf, sizeof buf);
    if (n < 0) {
        closedByPeer_ = true;
        return false;
    }
    if (n == 0) {
        return false;
    }
    framer_.Feed(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace engine
