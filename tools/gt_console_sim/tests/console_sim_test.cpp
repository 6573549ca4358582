// The console simulator on loopback: it answers a heartbeat with encrypted packets of its drive,
// ignores anything else, and its packets convert back into the drive's motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "console_sim.h"
#include "gt_cipher.h"
#include "gt_conversion.h"
#include "gt_profile.h"
#include "platform/socket.h"

namespace {

// Separate loopback addresses let Receive check that each datagram came from the console. Both are
// in host order, like SimOptions::bindAddress.
constexpr in_addr_t kConsoleAddress = 0x7F000002;  // 127.0.0.2
constexpr in_addr_t kDriverAddress = 0x7F000001;

// Members are built in declaration order. driver is bound inside sim's initializer, so it must
// stay declared before sim.
struct Loopback {
    platform::Socket driver = platform::Socket::Udp();
    gtsim::ConsoleSim sim;

    explicit Loopback(std::uint64_t maxPackets)
        : sim([this, maxPackets] {
              // Port 0 takes a free port. It is read back just below as the console's reply port.
              EXPECT_TRUE(driver.Bind(kDriverAddress, 0));
              gtsim::SimOptions o;
              o.bindAddress = kConsoleAddress;
              o.replyPort = driver.LocalPort();
              o.keyText = std::string(gtlink::kProfileGt7.keyText);
              o.maxPackets = maxPackets;
              return o;
          }()) {}

    // Datagrams that arrive within `waitMs` of each other, at most `limit`.
    std::vector<std::vector<std::uint8_t>> Receive(std::size_t limit, int waitMs) {
        std::vector<std::vector<std::uint8_t>> out;
        // Ends at `limit` datagrams, or when nothing arrives within waitMs of the previous one.
        while (out.size() < limit && driver.WaitReadable(waitMs) > 0) {
            std::vector<std::uint8_t> d(1024);
            in_addr_t from = 0;
            const int n = driver.ReceiveFrom(d.data(), d.size(), &from);
            if (n <= 0)
                continue;
            EXPECT_EQ(from, kConsoleAddress);
            d.resize(static_cast<std::size_t>(n));
            out.push_back(std::move(d));
        }
        return out;
    }
};

TEST(GtConsoleSim, AnswersAHeartbeatWithEncryptedPacketsOfItsDrive) {
    Loopback net(5);
    ASSERT_TRUE(net.sim.Open());
    net.sim.Start();
    const char heartbeat = 'A';
    // The one-byte 'A' makes the driver's address the peer. sim.port() reports the free port Open
    // bound, since heartbeatPort is 0.
    ASSERT_EQ(net.driver.SendTo(&heartbeat, 1, kConsoleAddress, net.sim.port()), 1);

    auto packets = net.Receive(5, 5000);
    ASSERT_EQ(packets.size(), 5u);
    for (auto& wire : packets) {
        ASSERT_EQ(wire.size(), gtlink::kPacketBytes);
        gtlink::DecryptPacket(wire.data(), wire.size(), gtlink::kProfileGt7.keyText,
                              gtlink::kNonceMask);
        const auto p = gtlink::DecodePacket(wire.data(), wire.size());
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->magic, gtlink::kPacketMagic);
        // With startSeconds 0, five packets cover well under the 2 s of loading, so every one
        // carries the loading flag.
        EXPECT_EQ(p->flags, gtlink::kFlagLoading);  // the drive starts with loading
    }
    // The packet limit ends the sending loop.
    EXPECT_TRUE(net.Receive(1, 300).empty());
    // Exactly the limit: Loop checks packets_ before each send, so a sixth never goes out.
    EXPECT_EQ(net.sim.packetsSent(), 5u);
}

TEST(GtConsoleSim, IgnoresDatagramsThatAreNotAHeartbeat) {
    Loopback net(1);
    ASSERT_TRUE(net.sim.Open());
    net.sim.Start();
    // 'B' and the two-byte "AA" are both not the exact one-byte heartbeat. So no peer is set and
    // nothing is sent.
    const char notHeartbeats[][2] = {{'B', 0}, {'A', 'A'}};
    ASSERT_EQ(net.driver.SendTo(notHeartbeats[0], 1, kConsoleAddress, net.sim.port()), 1);
    ASSERT_EQ(net.driver.SendTo(notHeartbeats[1], 2, kConsoleAddress, net.sim.port()), 2);
    EXPECT_TRUE(net.Receive(1, 300).empty());
    EXPECT_EQ(net.sim.heartbeats(), 0u);
}

TEST(GtConsoleSim, ScriptPhasesAndGears) {
    EXPECT_EQ(gtsim::PhaseAt(0.0, 100.0), gtsim::Phase::kLoading);
    EXPECT_EQ(gtsim::PhaseAt(gtsim::kLoadingSeconds, 100.0), gtsim::Phase::kDriving);
    EXPECT_EQ(gtsim::PhaseAt(gtsim::kPauseStart + 0.5, 100.0), gtsim::Phase::kPaused);
    // 100.5 folds into the next loop at 0.5.
    EXPECT_EQ(gtsim::PhaseAt(100.5, 100.0), gtsim::Phase::kLoading);  // every loop

    player::DriveState s;
    struct Gear {
        int gear;
        int nibble;
    };
    // Reverse maps to 0, neutral to 15, and forward gears pass through unchanged.
    for (const Gear g : {Gear{-1, 0}, Gear{0, 15}, Gear{1, 1}, Gear{6, 6}}) {
        s.gear = g.gear;
        EXPECT_EQ(gtsim::PacketFor(s, gtsim::Phase::kDriving).gearByte, g.nibble);
    }
}

TEST(GtConsoleSim, PacketsConvertBackIntoTheDrivesMotion) {
    player::DriveState s;
    s.heading = 0.5;
    s.pitch = 0.05;
    s.roll = -0.04;
    s.speed = 30.0;
    s.lateralVelocity = 1.5;
    s.gear = 3;
    gtlink::Converter c;
    const gtlink::Packet p = gtsim::PacketFor(s, gtsim::Phase::kDriving);
    // The first call's outcome is not checked; only the second must give a record.
    c.Convert(p, gtlink::kPacketInterval);
    ASSERT_EQ(c.Convert(p, gtlink::kPacketInterval), gtlink::Outcome::kRecord);
    const GtMotionRecord& r = c.record();
    EXPECT_NEAR(r.yaw, 0.5, 1e-5);
    EXPECT_NEAR(r.pitch, 0.05, 1e-5);
    EXPECT_NEAR(r.roll, -0.04, 1e-5);
    EXPECT_NEAR(r.localVelocity[2], 30.0, 1e-3);
    // PacketFor negates lateral velocity into x, yet 1.5 comes back positive, so the conversion
    // undoes that sign.
    EXPECT_NEAR(r.localVelocity[0], 1.5, 1e-3);
    // 30 × 3.6 = 108.
    EXPECT_NEAR(r.speedKmh, 108.0, 1e-3);
    EXPECT_EQ(r.gear, 3);
}

}  // namespace
