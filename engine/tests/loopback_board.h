#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/socket.h"
#include "platform/thread.h"

namespace engine::testing {

/// IPv4 127.0.0.n in host order.
constexpr std::uint32_t Loopback(int n) {
    return (127u << 24) | static_cast<std::uint32_t>(n);
}

/// Stand-in for boards on the loopback network: a listener for the search request and reply
/// sockets bound to chosen 127.0.0.n addresses.
class LoopbackBoards {
  public:
    LoopbackBoards() {
        listener_ = platform::Socket::Udp();
        listener_.Bind(0, 0);  // any address, so the 127.255.255.255 broadcast arrives
    }
    std::uint16_t port() const { return listener_.LocalPort(); }

    /// Waits (bounded) for one request datagram; true with its content and sender port.
    bool WaitRequest(std::string& content, std::uint16_t& fromPort, int timeoutMs = 5000) {
        char buf[64];
        for (int waited = 0; waited < timeoutMs; waited += 2) {
            in_addr_t from = 0;
            const int n = listener_.ReceiveFrom(buf, sizeof buf, &from, &fromPort);
            if (n > 0) {
                content.assign(buf, static_cast<size_t>(n));
                return true;
            }
            platform::SleepMs(2);
        }
        return false;
    }

    /// Sends `datagram` from 127.0.0.`board` to 127.0.0.1:`toPort`.
    static bool SendFrom(int board, std::uint16_t toPort, const std::string& datagram) {
        platform::Socket s = platform::Socket::Udp();
        if (!s.Bind(Loopback(board), 0))
            return false;
        return s.SendTo(datagram.data(), datagram.size(), Loopback(1), toPort) ==
               static_cast<int>(datagram.size());
    }

    /// A framed reply: STX + content + ETX.
    static std::string Framed(const std::string& content) {
        return std::string("\x02") + content + "\x03";
    }

  private:
    platform::Socket listener_;
};

}  // namespace engine::testing
