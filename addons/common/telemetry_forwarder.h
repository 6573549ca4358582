/// @file telemetry_forwarder.h
/// @brief Re-sends the datagrams a UDP adapter took as its game's telemetry to the user's other
/// telemetry tools.
///
/// A game sends its telemetry to one address and port only; dashboards and other tools beside
/// the rig get a copy from here. The targets come from a small file in the user's settings
/// folder (see docs/forwarding.md). Sends never wait: a copy that cannot go out at once is
/// dropped and counted, so a slow or missing tool never delays a sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <platform/socket.h>

namespace addon {

/// One copy's destination, host byte order.
struct ForwardTarget {
    in_addr_t address;
    std::uint16_t port;
};

/// Most targets one adapter sends copies to.
inline constexpr std::size_t kMaxForwardTargets = 8;
/// Name of the target list in the user's settings folder.
inline constexpr const char* kForwardingFileName = "forwarding.txt";

/// True for the addresses copies may go to: loopback (127.0.0.0/8) and the private and
/// link-local LAN ranges (10/8, 172.16/12, 192.168/16, 169.254/16). Anything else would let a
/// settings file spray telemetry across the internet or onto a multicast group.
bool IsForwardableAddress(in_addr_t addressHostOrder);

/// Reads the target list: one `address:port` per line, blank lines and lines starting with '#'
/// ignored. A line that is not a numeric IPv4 address with a port 1..65535, names an address
/// outside IsForwardableAddress(), a broadcast address of a local network (the kernel refuses
/// every copy to it), names `ownPort` (the adapter's own port: the copy could come straight
/// back) or comes after #kMaxForwardTargets targets is refused with one message in `problems`;
/// the other lines are used. A target without a route now is used (its network may come up
/// later) and named in `notes` when given.
std::vector<ForwardTarget> ParseForwardTargets(std::string_view text, std::uint16_t ownPort,
                                               std::vector<std::string>& problems,
                                               std::vector<std::string>* notes = nullptr);

/// The targets of one adapter and the socket the copies leave from.
class TelemetryForwarder {
  public:
    TelemetryForwarder() = default;
    TelemetryForwarder(const TelemetryForwarder&) = delete;
    TelemetryForwarder& operator=(const TelemetryForwarder&) = delete;

    /// Replaces the targets with those of kForwardingFileName in the user's settings folder,
    /// writing each refused line to stderr. No file means no targets. Returns the target count.
    std::size_t Load(std::uint16_t ownPort);
    /// Replaces the targets (at most #kMaxForwardTargets are kept); opens the sending socket
    /// when there is at least one. Returns the target count.
    std::size_t SetTargets(const std::vector<ForwardTarget>& targets);
    /// Sends one copy of `data` to every target without waiting. Does not allocate. Only for
    /// datagrams the adapter decoded into a sample it hands on: anyone can send to the game's
    /// port, and a tool must not get what the adapter refused as not its game's.
    void Forward(const std::uint8_t* data, std::size_t size);
    /// Drops the targets and the socket; writes the number of dropped copies to stderr when
    /// there were any, and starts the counts again.
    void Clear();

    std::size_t targetCount() const { return count_; }
    /// Copies sent whole since the targets were set.
    std::uint64_t sent() const { return sent_; }
    /// Copies that would have blocked or failed since the targets were set.
    std::uint64_t dropped() const { return dropped_; }

  private:
    platform::Socket socket_;
    std::array<ForwardTarget, kMaxForwardTargets> targets_{};
    std::size_t count_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace addon
