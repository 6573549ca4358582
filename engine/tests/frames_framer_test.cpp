/*
 * Checks the byte layout of the actuator and fixed request frames sent to the board, and the
 * receive framer that splits incoming bytes into messages. Frame tests compare the printable body
 * as text and check the trailing block check, which covers the bytes after the start byte. Framer
 * tests feed chunks into an RxFramer configured with start, end and acknowledge bytes, and collect
 * what it delivers through a callback into a vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_frames.h"
#include "rx_framer.h"

namespace engine {
namespace {

std::string Text(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(BoardFrames, LegacyFrameByteForByte) {
    ActuatorFrameFields f;
    f.axis = 1;
    f.accel = 1500;
    f.decel = 1500;
    f.speed = 125;
    f.position = 2048;
    std::uint8_t out[kMaxActuatorFrameSize] = {};
    // The frame is start byte, 23 characters, end byte and block check, 26 bytes in all. Accel and
    // decel 1500 appear as 05DC and speed 125 as 007D.
    ASSERT_EQ(BuildLegacyActuatorFrame(f, out), 26u);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(Text(out + 1, 23), "!105DC05DC007D080000000");
    EXPECT_EQ(out[24], 0x03);
    EXPECT_EQ(out[25], 0x58);
}

TEST(BoardFrames, CurrentFrameCarriesModeAndFieldsKeepLowBits) {
    ActuatorFrameFields f;
    f.axis = 0x1A;  // one digit keeps the low 4 bits
    f.position = 70000;
    f.vibration = true;
    f.period = 0x1FF;
    f.amplitude = -1;
    std::uint8_t out[kMaxActuatorFrameSize] = {};
    // This frame is one byte longer than the legacy one. Position 70000 (0x11170) keeps only its
    // low 16 bits and shows as 1170, and mode 3 is the last character before the end byte.
    ASSERT_EQ(BuildCurrentActuatorFrame(f, 3, out), 27u);
    EXPECT_EQ(Text(out + 1, 24), "#A00000000000011701FFFF3");
    EXPECT_EQ(out[25], 0x03);
    EXPECT_EQ(out[26], BlockCheck(out + 1, 25));
}

TEST(BoardFrames, FrameChoiceByFirstVersionChar) {
    EXPECT_FALSE(UsesCurrentFrame('5'));
    EXPECT_TRUE(UsesCurrentFrame('6'));
    EXPECT_TRUE(UsesCurrentFrame('9'));
    EXPECT_TRUE(UsesCurrentFrame('A'));
    // A zero byte is rejected, and 0xB6 is negative as a signed char, so it also compares below
    // '6'.
    EXPECT_FALSE(UsesCurrentFrame(0));
    EXPECT_FALSE(UsesCurrentFrame(static_cast<char>(0xB6)));  // negative as a signed char
}

TEST(BoardFrames, FixedRequestFramesCheck) {
    // Byte 3 is the check over bytes 1 and 2; the start byte is not included.
    EXPECT_EQ(kInitFrame[3], BlockCheck(kInitFrame + 1, 2));
    EXPECT_EQ(kVersionFrame[3], BlockCheck(kVersionFrame + 1, 2));
}

struct Collected {
    std::vector<std::string> messages;
    // A static function with a void* user pointer fits the framer's callback form, and the pointer
    // leads back to the collecting object.
    static void Deliver(void* user, const std::uint8_t* data, std::size_t len) {
        static_cast<Collected*>(user)->messages.push_back(Text(data, len));
    }
};

TEST(RxFramer, EventBytesFramesAndSplitChunks) {
    Collected got;
    RxFramer framer;
    framer.Configure(0x02, 0x03, 0x06, &Collected::Deliver, &got);
    const std::uint8_t part1[] = {0x06, 0x02, 0x26, 0x31};
    const std::uint8_t part2[] = {0x30, 0x35, 0x03, 0x41};  // trailing byte outside a frame
    // The leading ACK outside a frame is delivered alone. The frame opened in part1 closes in
    // part2, so its content "&105" spans both chunks, and the 'A' after ETX is dropped.
    framer.Feed(part1, sizeof part1);
    framer.Feed(part2, sizeof part2);
    ASSERT_EQ(got.messages.size(), 2u);
    EXPECT_EQ(got.messages[0], "\x06");
    EXPECT_EQ(got.messages[1], "&105");

    // An ACK inside a frame is delivered alone first and also kept in the frame content.
    got.messages.clear();
    const std::uint8_t inner[] = {0x02, 0x41, 0x06, 0x42, 0x03};
    framer.Feed(inner, sizeof inner);
    ASSERT_EQ(got.messages.size(), 2u);
    EXPECT_EQ(got.messages[0], "\x06");
    EXPECT_EQ(got.messages[1],
              "A\x06"
              "B");

    // A new STX restarts the frame; an ETX outside a frame is ignored.
    got.messages.clear();
    const std::uint8_t restart[] = {0x03, 0x02, 0x41, 0x02, 0x42, 0x03};
    framer.Feed(restart, sizeof restart);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0], "B");
}

TEST(RxFramer, LongFrameIsCutTo256) {
    Collected got;
    RxFramer framer;
    framer.Configure(0x02, 0x03, 0x06, &Collected::Deliver, &got);
    std::vector<std::uint8_t> stream{0x02};
    // 300 content bytes go in, and only the first 256 are delivered when ETX arrives.
    for (int i = 0; i < 300; ++i) {
        stream.push_back(static_cast<std::uint8_t>('0' + i % 10));
    }
    stream.push_back(0x03);
    framer.Feed(stream.data(), stream.size());
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].size(), 256u);
    EXPECT_EQ(got.messages[0], Text(stream.data() + 1, 256));
}

TEST(RxFramer, WithoutFramingBytesDeliversWholeChunk) {
    Collected got;
    RxFramer framer;
    // With all framing bytes set to zero the framer passes each chunk through whole, STX and ETX
    // included.
    framer.Configure(0, 0, 0, &Collected::Deliver, &got);
    const std::uint8_t chunk[] = {0x02, 0x10, 0x03};
    framer.Feed(chunk, sizeof chunk);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].size(), 3u);
}

}  // namespace
}  // namespace engine
