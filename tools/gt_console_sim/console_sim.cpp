/*
 * Runs the console on a worker thread. Open binds the UDP socket, Start launches Loop, and Stop
 * sets the stop flag and joins. Loop waits on the socket until the next send time and takes any
 * heartbeats. Once a peer is known, it sends one encrypted packet per interval. The drive's clock
 * advances by packet count, not by wall time. peer_, havePeer_ and seed_ are touched only on that
 * thread; the counters and flags are atomics set or read from outside.
 */
#include "console_sim.h"

#include <cstdio>

#include "gt_cipher.h"
#include "gt_profile.h"
#include "platform/clock.h"

namespace gtsim {

ConsoleSim::ConsoleSim(SimOptions options) : options_(std::move(options)) {
    // A rate of zero or less falls back to 60 Hz, which keeps Loop's 1000 / rateHz from dividing
    // by zero.
    if (options_.rateHz <= 0)
        options_.rateHz = 60;
}

ConsoleSim::~ConsoleSim() {
    // The thread is joined before the socket and the drive it uses are destroyed.
    Stop();
}

bool ConsoleSim::Open() {
    socket_ = platform::Socket::Udp();
    return socket_.valid() && socket_.Bind(options_.bindAddress, options_.heartbeatPort);
}

std::uint16_t ConsoleSim::port() const {
    return socket_.LocalPort();
}

void ConsoleSim::Start() {
    // A second Start while running does nothing. stop_ is never reset, so a Loop started after
    // Stop would exit at once.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
}

void ConsoleSim::Stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void ConsoleSim::TakeHeartbeats() {
    std::uint8_t buffer[64];
    in_addr_t from = 0;
    for (int i = 0; i < 64; ++i) {  // bounded: at most a burst per wake-up
        const int n = socket_.ReceiveFrom(buffer, sizeof buffer, &from);
        if (n <= 0)
            return;
        // Only an exact one-byte 'A' counts. The latest sender becomes the peer, so packets follow
        // whoever sent the last heartbeat.
        if (n == 1 && buffer[0] == 'A') {
            peer_ = from;
            havePeer_ = true;
            heartbeats_.fetch_add(1);
        }
    }
}

void ConsoleSim::SendPacket(double seconds) {
    std::uint8_t wire[gtlink::kPacketBytes];
    gtlink::Packet packet = drive_.PacketAt(seconds);
    int wrong = wrongMagic_.load();
    // Takes one from the counter only while it is above zero. A failed exchange reloads `wrong`
    // and retries.
    while (wrong > 0 && !wrongMagic_.compare_exchange_weak(wrong, wrong - 1)) {
    }
    // `wrong` holds the value before the decrement, so SendWrongMagic(2) marks exactly the next
    // two packets.
    if (wrong > 0)
        packet.magic = 0x47365330;  // the older protocol's word
    gtlink::EncodePacket(packet, wire);
    // seed_ is incremented before use, so the first packet uses 0x1235.
    gtlink::EncryptPacket(wire, sizeof wire, options_.keyText, gtlink::kNonceMask, ++seed_);
    // Only a complete datagram counts toward the maxPackets limit that Loop checks.
    if (socket_.SendTo(wire, sizeof wire, peer_, options_.replyPort) == sizeof wire)
        packets_.fetch_add(1);
}

void ConsoleSim::Loop() {
    // Integer division: at 60 Hz this gives 16 ms, about 62.5 packets a second.
    const std::uint64_t intervalMs = 1000 / static_cast<std::uint64_t>(options_.rateHz);
    std::uint64_t sent = 0;  // packets of the drive so far; the drive's clock
    std::uint64_t next = platform::NowMs();
    while (!stop_.load()) {
        if (options_.maxPackets != 0 && packets_.load() >= options_.maxPackets)
            break;
        const std::uint64_t now = platform::NowMs();
        const int waitMs = next > now ? static_cast<int>(next - now) : 0;
        if (socket_.WaitReadable(waitMs) > 0)
            TakeHeartbeats();
        // A heartbeat can wake the wait early. In that case it goes back and waits out the rest of
        // the interval.
        if (platform::NowMs() < next)
            continue;
        // Advancing from the last deadline rather than from now keeps the average interval from
        // drifting.
        next += intervalMs;
        // Ticks pass without a peer or while sending is off, but `sent` stays put. The drive then
        // resumes where it stopped.
        if (!havePeer_ || !sending_.load())
            continue;
        // The 20th packet at 60 Hz samples the drive 20/60 ≈ 0.333 s after startSeconds.
        SendPacket(options_.startSeconds + static_cast<double>(sent) / options_.rateHz);
        ++sent;
        // After a long stall (a stopped debugger) the schedule restarts instead of bursting.
        if (platform::NowMs() > next + 1000)
            next = platform::NowMs() + intervalMs;
    }
}

}  // namespace gtsim
