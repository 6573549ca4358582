/*
 * Parses the forwarding file into at most eight loopback or LAN targets and sends each accepted
 * datagram to them. Load reads the file and passes its text to ParseForwardTargets; SetTargets
 * then resets the counters and socket through Clear, keeps the targets and opens one UDP socket.
 * Forward sends each copy once without waiting and counts it as sent or dropped until Clear
 * reports the totals.
 */
#include "telemetry_forwarder.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <platform/paths.h>

namespace addon {
namespace {

constexpr bool InRange(in_addr_t a, in_addr_t net, int prefix) {
    // A prefix of 0 matches everything and is handled apart, because shifting a 32-bit value by 32
    // is undefined; a prefix of 12 gives the mask 0xFFF00000.
    const in_addr_t mask = prefix == 0 ? 0 : ~in_addr_t{0} << (32 - prefix);
    return (a & mask) == (net & mask);
}

std::string_view Trim(std::string_view s) {
    // Carriage returns are trimmed so that a file with CRLF line ends parses like one with LF.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Digits only, 1..65535; 0 otherwise.
std::uint16_t ParsePort(std::string_view text) {
    // Six or more digits cannot be at most 65535, and the size check also keeps value far from
    // overflow; "65536" gets through the loop and is refused by the final check.
    if (text.empty() || text.size() > 5)
        return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

std::string LineMessage(std::size_t lineNumber, std::string_view line, const char* reason) {
    return std::string(kForwardingFileName) + " line " + std::to_string(lineNumber) + " \"" +
           std::string(line) + "\": " + reason;
}

}  // namespace

bool IsForwardableAddress(in_addr_t a) {
    return InRange(a, 0x7F000000, 8) || InRange(a, 0x0A000000, 8) || InRange(a, 0xAC100000, 12) ||
           InRange(a, 0xC0A80000, 16) || InRange(a, 0xA9FE0000, 16);
}

std::vector<ForwardTarget> ParseForwardTargets(std::string_view text, std::uint16_t ownPort,
                                               std::vector<std::string>& problems,
                                               std::vector<std::string>* notes) {
    std::vector<ForwardTarget> targets;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a newline; the whole remainder is then taken and the loop ends.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // The port follows the last colon; a line with no colon gets port 0 and an empty host, so
        // it is refused as malformed.
        const auto colon = line.rfind(':');
        const std::uint16_t port =
            colon == std::string_view::npos ? 0 : ParsePort(Trim(line.substr(colon + 1)));
        const std::string host(colon == std::string_view::npos ? std::string_view{}
                                                               : Trim(line.substr(0, colon)));
        // Copied into a std::string because a string_view slice is not null-terminated, and
        // ParseIpv4 takes a C string.
        const auto address = platform::ParseIpv4(host.c_str());
        if (!address || port == 0) {
            problems.push_back(
                LineMessage(lineNumber, line, "not a numeric IPv4 address and port 1-65535"));
        } else if (!IsForwardableAddress(*address)) {
            problems.push_back(
                LineMessage(lineNumber, line, "only loopback and LAN addresses are allowed"));
        } else if (port == ownPort) {
            problems.push_back(
                LineMessage(lineNumber, line, "this is the port the adapter listens on"));
        } else if (targets.size() == kMaxForwardTargets) {
            problems.push_back(LineMessage(lineNumber, line, "more than 8 targets"));
        } else {
            const platform::UdpRoute route = platform::UdpRouteTo(*address, port);
            // A broadcast address can lie inside an allowed range, so it is refused here, after
            // the range check.
            if (route == platform::UdpRoute::kBroadcast) {
                problems.push_back(LineMessage(
                    lineNumber, line,
                    "a broadcast address of a local network, to which no copy is ever sent"));
                continue;
            }
            if (route == platform::UdpRoute::kUnreachable && notes != nullptr) {
                notes->push_back(
                    LineMessage(lineNumber, line,
                                "no route to it now; copies are dropped until its network is up"));
            }
            targets.push_back({*address, port});
        }
    }
    return targets;
}

std::size_t TelemetryForwarder::Load(std::uint16_t ownPort) {
    // Opened in binary mode so that bytes arrive unchanged; Trim removes any carriage returns.
    std::ifstream file(platform::UserSettingsDir() / kForwardingFileName, std::ios::binary);
    // A missing file still goes through SetTargets, which drops the old targets and socket and
    // returns 0.
    if (!file)
        return SetTargets({});
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    const auto targets = ParseForwardTargets(text.str(), ownPort, problems, &notes);
    for (const auto& p : problems)
        std::fprintf(stderr, "telemetry forwarding: %s (line ignored)\n", p.c_str());
    for (const auto& n : notes)
        std::fprintf(stderr, "telemetry forwarding: %s\n", n.c_str());
    return SetTargets(targets);
}

std::size_t TelemetryForwarder::SetTargets(const std::vector<ForwardTarget>& targets) {
    // Reports the previous targets' dropped copies and closes their socket before the new list is
    // taken.
    Clear();
    for (const auto& t : targets) {
        // Guards the fixed array when more than eight targets are passed in directly rather than
        // parsed.
        if (count_ == kMaxForwardTargets)
            break;
        targets_[count_++] = t;
    }
    if (count_ != 0) {
        socket_ = platform::Socket::Udp();
        if (!socket_.valid()) {
            std::fprintf(stderr, "telemetry forwarding: no socket, nothing is forwarded\n");
            // With the count at 0, Forward sends nothing, even though the targets stay in the
            // array.
            count_ = 0;
        }
    }
    return count_;
}

void TelemetryForwarder::Forward(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < count_; ++i) {
        // A send that goes out only in part counts as dropped, like one that would block.
        const int n = socket_.SendToNoWait(data, size, targets_[i].address, targets_[i].port);
        // Never retried: a copy late enough to need a retry is of no use to a dashboard.
        if (n == static_cast<int>(size))
            ++sent_;
        else
            ++dropped_;
    }
}

void TelemetryForwarder::Clear() {
    if (dropped_ != 0) {
        std::fprintf(stderr, "telemetry forwarding: %llu copies dropped (%llu sent)\n",
                     static_cast<unsigned long long>(dropped_),
                     static_cast<unsigned long long>(sent_));
    }
    socket_.Close();
    count_ = 0;
    sent_ = 0;
    dropped_ = 0;
}

}  // namespace addon
