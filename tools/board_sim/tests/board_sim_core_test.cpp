/*
 * Feeds byte strings into BoardProtocol and checks the decoded frames and the reply bytes. Fed
 * collects the output of one Feed call, and a test reuses one protocol object across calls to
 * check the state carried between reads.
 */
#include "board_sim_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board_sim {
namespace {

struct Fed {
    std::vector<ReceivedFrame> frames;
    std::string reply;
};

// Each call gets fresh output vectors, while the protocol keeps its parser state from earlier
// calls.
Fed Feed(BoardProtocol& p, const std::string& bytes) {
    Fed r;
    p.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), r.frames, r.reply);
    return r;
}

TEST(BoardProtocol, AnswersRequests) {
    BoardProtocol p;
    p.SetVersion("593");
    // The literal is split after "\x02" because a hex escape takes every following hex digit, and
    // 'A' would be absorbed into it. The three frames arrive in one read, so the expected reply is
    // two ACKs (for 'is' and 'init') followed by the version reply.
    Fed r = Feed(p, std::string("\x02"
                                "A9\x03",
                                4) +
                        std::string("\x02R\x03Q", 4) + std::string("\x02&\x03%", 4));
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(r.frames[0].kind, ReceivedFrame::Kind::kIs);
    EXPECT_EQ(r.frames[1].kind, ReceivedFrame::Kind::kInit);
    EXPECT_EQ(r.frames[2].kind, ReceivedFrame::Kind::kVersion);
    // The XOR of '&', the three version characters and ETX, the span Complete covers.
    const char bcc = static_cast<char>('&' ^ '5' ^ '9' ^ '3' ^ 0x03);
    EXPECT_EQ(r.reply, std::string("\x06\x06\x02&593\x03", 8) + bcc);
}

TEST(BoardProtocol, VersionReplyCarriesCheckCharacter) {
    BoardProtocol p;
    p.SetVersion("105");
    Fed r = Feed(p, std::string("\x02&\x03%", 4));
    const std::uint8_t bcc = '&' ^ '1' ^ '0' ^ '5' ^ 0x03;
    EXPECT_EQ(r.reply, std::string("\x02&105\x03", 6) + static_cast<char>(bcc));
    // The silent board still decodes the frame but answers nothing.
    p.SetSilent(true);
    EXPECT_EQ(Feed(p, std::string("\x02&\x03%", 4)).reply, "");
}

TEST(BoardProtocol, DecodesActuatorFramesSplitAcrossReads) {
    BoardProtocol p;
    // 26 bytes: STX, 23 content characters, ETX and the check byte. Decoding: axis '1'; accel and
    // decel "05DC" = 1500; speed "007D" = 125; position "0800" = 2048; vibration, period and
    // amplitude are 0.
    const std::string legacy = std::string("\x02!105DC05DC007D080000000\x03\x58", 26);
    // Ten bytes stop inside the accel field, so no frame is complete until the remainder arrives.
    Fed a = Feed(p, legacy.substr(0, 10));
    EXPECT_TRUE(a.frames.empty());
    Fed b = Feed(p, legacy.substr(10));
    ASSERT_EQ(b.frames.size(), 1u);
    const ReceivedFrame& f = b.frames[0];
    EXPECT_EQ(f.kind, ReceivedFrame::Kind::kLegacy);
    EXPECT_TRUE(f.bccOk);
    EXPECT_EQ(f.axis, 1);
    EXPECT_EQ(f.accel, 1500);
    EXPECT_EQ(f.decel, 1500);
    EXPECT_EQ(f.speed, 125);
    EXPECT_EQ(f.position, 2048);
    EXPECT_EQ(ToJson(f, 7),
              "{\"seq\":7,\"frame\":\"legacy\",\"axis\":1,\"accel\":1500,\"decel\":1500,"
              "\"speed\":125,\"position\":2048,\"vibration\":0,\"period\":0,\"amplitude\":0,"
              "\"mode\":-1,\"bcc_ok\":true,\"digits_ok\":true}");
    std::string bad = legacy;
    // Changes only the final check byte, so the frame is still reported, with bccOk false.
    bad[25] = 0x59;
    Fed c = Feed(p, bad);
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_FALSE(c.frames[0].bccOk);
}

TEST(BoardProtocol, CurrentFrameAndGarbage) {
    BoardProtocol p;
    // 24 characters: '#', axis '3', accel "000A", decel "000B", speed "000C", position "0FFF",
    // vibration '1', period "14", amplitude "0A", mode '2'.
    std::string content = "#3000A000B000C0FFF1140A2";
    std::uint8_t bcc = 0x03;
    for (char c : content) {
        bcc ^= static_cast<std::uint8_t>(c);
    }
    // "junk" is ignored in the idle state, and the second STX restarts the content, so exactly one
    // frame decodes.
    Fed r = Feed(p, std::string("junk\x02\x02", 6) + content + '\x03' + static_cast<char>(bcc));
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].kind, ReceivedFrame::Kind::kCurrent);
    EXPECT_EQ(r.frames[0].position, 0xFFF);
    EXPECT_EQ(r.frames[0].vibration, 1);
    EXPECT_EQ(r.frames[0].period, 0x14);
    EXPECT_EQ(r.frames[0].amplitude, 0x0A);
    EXPECT_EQ(r.frames[0].mode, 2);
    // A runaway frame without ETX is dropped, and the next frame still decodes.
    std::string flood(1000, 'A');
    // The 1000 'A's overflow the 64-byte limit and the frame is abandoned; the next STX starts the
    // init frame, which decodes normally.
    Fed g = Feed(p, "\x02" + flood + std::string("\x02R\x03Q", 4));
    ASSERT_EQ(g.frames.size(), 1u);
    EXPECT_EQ(g.frames[0].kind, ReceivedFrame::Kind::kInit);
}

}  // namespace
}  // namespace board_sim
