/*
 * Tests the internal output frame built from an InternalOutRecord and the UDP sender that
 * broadcasts it. The frame is a start byte, a six-character header, 32 fields of eight hex digits,
 * an end byte and a block check, 265 bytes in all. Fields are copied plainly or scaled from
 * doubles. The socket tests send to a loopback listener and simulate a failed socket startup,
 * which the fixture resets while also closing the shared instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "internal_output.h"
#include "loopback_board.h"
#include "platform/socket.h"
#include "platform/thread.h"

namespace engine {
namespace {

// Field n starts at byte 7 + 8 × (n − 1): field 1 at 7, field 32 at 255, ending at byte 262, just
// before the end byte.
std::string Field(const std::uint8_t (&frame)[kInternalOutFrameBytes], int n) {
    return std::string(reinterpret_cast<const char*>(frame) + 7 + 8 * (n - 1), 8);
}

TEST(InternalFrame, ScaledAndPlainFieldsFromTheListedSources) {
    InternalOutRecord r{};
    r.motion.roll = 0.5;
    r.status.gear = -1;
    r.status.rpm = 7000.25;
    r.state.axis[0].target = 2048;
    r.state.axis[6].target = 0x1234;
    r.state.axis[7].target = 99;  // axis 8 is not sent
    r.slaves.slave[2].state = 8;
    r.slaves.slave[7].state = 77;  // slave 7 is not sent
    r.motion.positionZ = -1.5;
    r.motion.reserved184 = 0.000002;
    std::uint8_t frame[kInternalOutFrameBytes];
    BuildInternalFrame(r, frame);

    EXPECT_EQ(frame[0], 0x02);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame) + 1, 6), "INT001");
    EXPECT_EQ(frame[263], 0x03);
    // The axis targets fill fields 1 to 7 (2048 = 0x800) and slave[2] lands in field 10. Roll 0.5
    // scaled by 1e6 gives 500000 = 0x7A120 in field 15, and rpm 7000.25 scaled by 1000 gives
    // 7000250 = 0x6AD0BA.
    EXPECT_EQ(Field(frame, 1), "00000800");
    EXPECT_EQ(Field(frame, 7), "00001234");
    EXPECT_EQ(Field(frame, 10), "00000008");
    EXPECT_EQ(Field(frame, 15), "0007A120");
    EXPECT_EQ(Field(frame, 24), "FFFFFFFF");
    EXPECT_EQ(Field(frame, 25), "006AD0BA");
    // Other scalings: positionZ −1.5 × 1000 = −1500, and 0.000002 × 1e6 = 2. Gear −1 is copied
    // plainly as all F's.
    EXPECT_EQ(Field(frame, 28), "FFFFFA24");  // -1500
    EXPECT_EQ(Field(frame, 32), "00000002");
    // The check XORs bytes 1 to 263, the header through the end byte, leaving out the start byte.
    std::uint8_t bcc = 0;
    for (int i = 1; i <= 263; ++i)
        bcc ^= frame[i];
    EXPECT_EQ(frame[264], bcc);
}

TEST(InternalFrame, AllZeroRecordHasBcc61) {
    InternalOutRecord r{};
    std::uint8_t frame[kInternalOutFrameBytes];
    BuildInternalFrame(r, frame);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame) + 7, 256), std::string(256, '0'));
    EXPECT_EQ(frame[264], 0x61);
}

TEST(InternalFrame, ScalingTruncatesAndFlagsOutOfRange) {
    struct Case {
        double value;
        double factor;
        std::uint32_t expected;
    } cases[] = {
        {3000.0, 1e6, 0x80000000u},   // beyond int32
        {-3000.0, 1e6, 0x80000000u},  // below int32
        {std::nan(""), 1e6, 0x80000000u},
        {2147.483647, 1e6, 0x7FFFFFFFu},
        {-2147.483648, 1e6, 0x80000000u},  // exactly INT32_MIN: in range, same bits
        {-0.0000019, 1e6, 0xFFFFFFFFu},    // -1.9 truncates toward zero to -1
        {0.0000019, 1e6, 1u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleInternalField(c.value, c.factor), c.expected) << c.value;
    }
}

class InternalOutputSocket : public ::testing::Test {
  protected:
    void TearDown() override {
        // Reset here so a failed test cannot leave sockets marked as not started for later tests.
        platform::SetSocketsStartupFailureForTesting(false);
        TheInternalOutput().Close();
    }
};

TEST_F(InternalOutputSocket, BroadcastReachesALoopbackListener) {
    platform::Socket listener = platform::Socket::Udp();
    // Port 0 lets the system pick a free port, which the sender then targets.
    ASSERT_TRUE(listener.Bind(0, 0));  // INADDR_ANY receives 127.255.255.255
    listener.SetReceiveTimeoutMs(2000);
    InternalOutput out;
    InternalOutRecord r{};
    EXPECT_FALSE(out.Send(listener.LocalPort(), &r)) << "no socket yet";
    ASSERT_TRUE(out.Create());
    // Send needs both a created socket and a record; a null record is refused.
    EXPECT_FALSE(out.Send(listener.LocalPort(), nullptr));
    r.motion.roll = 0.5;
    ASSERT_TRUE(out.Send(listener.LocalPort(), &r));

    std::uint8_t got[400] = {};
    int n = 0;
    // Polls for up to about 2 s (200 tries, 10 ms apart), stopping as soon as a datagram arrives.
    for (int i = 0; i < 200 && n <= 0; ++i) {
        n = listener.ReceiveFrom(got, sizeof got);
        if (n <= 0)
            platform::SleepMs(10);
    }
    ASSERT_EQ(n, 265);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got) + 7 + 8 * 14, 8), "0007A120");
    EXPECT_EQ(out.Close(), 0);
    // A second Close, with no socket left, returns −1.
    EXPECT_EQ(out.Close(), -1);
}

TEST_F(InternalOutputSocket, SocketsNotStartedRefusesCreateAndSend) {
    InternalOutput out;
    ASSERT_TRUE(out.Create());
    // With the socket already created, the simulated startup failure makes both Send and a new
    // Create fail, and the socket is dropped.
    platform::SetSocketsStartupFailureForTesting(true);
    InternalOutRecord r{};
    EXPECT_FALSE(out.Send(9, &r));
    EXPECT_FALSE(out.Create());
    EXPECT_FALSE(out.HasSocket());
}

}  // namespace
}  // namespace engine
