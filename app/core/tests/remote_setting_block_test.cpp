#include "core/remote_setting_block.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/motion_limits.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"

namespace core {
namespace {

std::string UniqueName(const char* tag) {
    return std::string("Local\\rig_remote_test_") + tag + "_" + std::to_string(::getpid());
}

// Steps the injectable clock so session numbers and acknowledge times are predictable.
class ClockFixture : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(&clock_); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    platform::ManualClock clock_{1000};
};

using RemoteSettingBlockTest = ClockFixture;

RemoteSettingPayload SamplePayload(int32_t gear) {
    RemoteSettingPayload p{};
    std::memcpy(p.gameKey, u"acs.exe", 16);
    p.userMotionIndex = -1;
    p.body.BODY_AMSD_SPEED = 100;
    p.vehicleStatus.gear = gear;
    p.slipAngle = 0.25;
    p.game.GAME_SAMPLING = 10;
    return p;
}

TEST_F(RemoteSettingBlockTest, OpenLaysOutHeaderAndRefusesSecondOpen) {
    RemoteSettingBlock block(UniqueName("open"));
    ASSERT_TRUE(block.Open());
    auto raw = platform::SharedMemory::Open(block.name(), false);
    ASSERT_TRUE(raw);
    ASSERT_GE(raw->size(), kRemoteBlockSize);
    const auto* bytes = static_cast<const uint8_t*>(raw->data());
    EXPECT_EQ(bytes[0], kFrameA);
    int32_t length = 0;
    std::memcpy(&length, bytes + 4, 4);
    EXPECT_EQ(length, 2096);

    // A second copy of the program (same name) cannot start its run loop.
    RemoteSettingBlock second(block.name());
    EXPECT_FALSE(second.Open());
    block.Close();
    EXPECT_TRUE(second.Open());
}

TEST_F(RemoteSettingBlockTest, WritesRotateThroughFramesAndReadFollowsSelector) {
    RemoteSettingBlock block(UniqueName("rotate"));
    ASSERT_TRUE(block.Open());
    auto raw = platform::SharedMemory::Open(block.name(), false);
    ASSERT_TRUE(raw);
    const auto* sel = static_cast<const uint8_t*>(raw->data());
    // A after the header (1) -> B -> C -> A
    const uint8_t expected[] = {kFrameB, kFrameC, kFrameA, kFrameB};
    for (int i = 0; i < 4; ++i) {
        RemoteSettingFrame f{};
        f.session = 100 + i;
        ASSERT_TRUE(block.WriteNext(&f, sizeof f));
        EXPECT_EQ(*sel, expected[i]);
        RemoteSettingFrame back{};
        ASSERT_TRUE(block.ReadCurrent(back));
        EXPECT_EQ(back.session, 100 + i);
    }
    // Reader's rule for unusual selectors: bit 0 first, then bit 1, then bit 2, else A.
    EXPECT_EQ(CurrentFrameOffset(3), 8u);
    EXPECT_EQ(CurrentFrameOffset(6), 2104u);
    EXPECT_EQ(CurrentFrameOffset(0), 8u);
    EXPECT_EQ(CurrentFrameOffset(0x80), 8u);
    EXPECT_EQ(NextFrameSelector(0), kFrameB);
}

TEST_F(RemoteSettingBlockTest, FullAndLivePublication) {
    RemoteSettingBlock block(UniqueName("publish"));
    ASSERT_TRUE(block.Open());
    RemoteSettingPayload p = SamplePayload(3);
    p.saveRequest = 1;  // never published as set
    ASSERT_TRUE(block.Publish(p, true));
    RemoteSettingFrame f{};
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.session, 1000);
    EXPECT_EQ(f.ackTime, 0);
    EXPECT_EQ(f.changeNumber, 0);
    EXPECT_EQ(f.payload.saveRequest, 0);
    EXPECT_EQ(f.payload.body.BODY_AMSD_SPEED, 100);

    // A live publication replaces only vehicle status .. game setting.
    RemoteSettingPayload live = SamplePayload(5);
    live.body.BODY_AMSD_SPEED = 7;
    live.userMotionIndex = 4;
    clock_.Advance(10);
    ASSERT_TRUE(block.Publish(live, false));
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.session, 1000);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 5);
    EXPECT_EQ(f.payload.body.BODY_AMSD_SPEED, 100);
    EXPECT_EQ(f.payload.userMotionIndex, -1);

    // Two full rewrites in the same millisecond still give distinct sessions.
    ASSERT_TRUE(block.Publish(p, true));
    RemoteSettingFrame g{};
    ASSERT_TRUE(block.ReadCurrent(g));
    ASSERT_TRUE(block.Publish(p, true));
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_NE(f.session, g.session);

    ASSERT_TRUE(block.Clear());
    ASSERT_TRUE(block.ReadCurrent(f));
    EXPECT_EQ(f.payload.gameKey[0], 0);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 0);
}

TEST_F(RemoteSettingBlockTest, ClientRequestIsAcknowledgedOnceAndStaleOnesIgnored) {
    RemoteSettingBlock block(UniqueName("client"));
    ASSERT_TRUE(block.Open());
    ASSERT_TRUE(block.Publish(SamplePayload(1), true));
    auto client = RemoteSettingClient::Open(block.name());
    ASSERT_TRUE(client);

    auto acceptAll = [](const RemoteSettingPayload&) { return true; };
    RemoteSettingPayload got{};
    EXPECT_FALSE(block.ReceiveChange(got, acceptAll)) << "nothing new yet";

    RemoteSettingFrame base{};
    client->ReadCurrent(base);
    RemoteSettingPayload req = base.payload;
    req.body.BODY_AMSD_SPEED = 42;
    RemoteSettingFrame sent = client->SendRequest(base, req);
    EXPECT_EQ(sent.changeNumber, base.changeNumber + 1);
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Pending);

    // A refused request stays unacknowledged and is not looked at again.
    auto refuse = [](const RemoteSettingPayload&) { return false; };
    EXPECT_FALSE(block.ReceiveChange(got, refuse));
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Pending);
    EXPECT_FALSE(block.ReceiveChange(got, acceptAll));

    client->ReadCurrent(base);
    sent = client->SendRequest(base, req);
    clock_.Advance(5);
    ASSERT_TRUE(block.ReceiveChange(got, acceptAll));
    EXPECT_EQ(got.body.BODY_AMSD_SPEED, 42);
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Acknowledged);
    RemoteSettingFrame now{};
    client->ReadCurrent(now);
    EXPECT_EQ(now.ackTime, 1005);
    EXPECT_FALSE(block.ReceiveChange(got, acceptAll)) << "the same change is taken once";

    // Change number left unchanged: ignored.
    auto raw = platform::SharedMemory::Open(block.name(), true);
    ASSERT_TRUE(raw);
    RemoteSettingFrame same = now;
    same.payload.body.BODY_AMSD_SPEED = 9;
    WriteNextFrame(raw->data(), &same, sizeof same);
    EXPECT_FALSE(block.ReceiveChange(got, acceptAll));

    // A full rewrite (e.g. a vehicle change) supersedes a pending request.
    client->ReadCurrent(base);
    sent = client->SendRequest(base, req);
    clock_.Advance(5);
    ASSERT_TRUE(block.Publish(SamplePayload(2), true));
    EXPECT_EQ(client->CheckAck(sent), RemoteSettingClient::AckState::Superseded);
    EXPECT_FALSE(block.ReceiveChange(got, acceptAll));
}

TEST(RemoteSettingClientTest, RefusesMissingOrForeignBlocks) {
    const std::string name = UniqueName("foreign");
    EXPECT_FALSE(RemoteSettingClient::Open(name));
    auto small = platform::SharedMemory::Create(name, 100);
    ASSERT_TRUE(small);
    EXPECT_FALSE(RemoteSettingClient::Open(name)) << "too small for the layout";
    small.reset();
    auto wrongLength = platform::SharedMemory::Create(name, kRemoteBlockSize);
    ASSERT_TRUE(wrongLength);
    EXPECT_FALSE(RemoteSettingClient::Open(name)) << "header does not say 2096";
}

TEST(MotionLimitsTest, AcceptsDialogRangeAndRefusesOutside) {
    BodySetting b{};
    ChairSetting c{};
    BodyBaseSetting s{};
    b.BODY_MODE = 1;
    b.BODY_AMSD_SPEED = 250;
    b.BODY_AMSD_ACCEL = 1;
    b.BODY_AMSD_SLOWDOWN = 3000;
    b.BODY_AVG = 2;
    b.BODY_RATE_FR = 50.0;
    b.BODY_RATE_FL = 0.0;
    b.BODY_RATE_UD = 1.5;
    c.CHAIR_MODE = 1;
    c.CHAIR_AMSD_SPEED = 1;
    c.CHAIR_AMSD_ACCEL = 1;
    c.CHAIR_AMSD_SLOWDOWN = 1;
    c.CHAIR_AMSD2_SPEED = 1;
    c.CHAIR_AMSD2_ACCEL = 1;
    c.CHAIR_AMSD2_SLOWDOWN = 1;
    c.CHAIR_AVG = 100;
    c.CHAIR_SLIDE_S = 60.0 / 57.2958;
    s.BODYBASE_MODE = 2;
    s.BODYBASE_F_AMSD_SPEED = 1;
    s.BODYBASE_F_AMSD_ACCEL = 1;
    s.BODYBASE_F_AMSD_SLOWDOWN = 1;
    s.BODYBASE_R_AMSD_SPEED = 1;
    s.BODYBASE_R_AMSD_ACCEL = 1;
    s.BODYBASE_R_AMSD_SLOWDOWN = 1;
    s.BODYBASE_FRONT_MODOSHI = 1;
    s.BODYBASE_REAR_MODOSHI = 300;
    s.BODYBASE_FRONT_ZERO = 10000;
    s.BODYBASE_OVER_F = 0.01;
    s.BODYBASE_OVER_R = 10.0;
    s.BODYBASE_MULTI_4 = s.BODYBASE_MULTI_5 = s.BODYBASE_MULTI_7 = 100.0;
    s.BODYBASE_MULTI_8 = s.BODYBASE_MULTI_9 = 1.0;
    ASSERT_TRUE(MotionGroupsInDialogRange(b, c, s));

    struct Case {
        const char* what;
        void (*spoil)(BodySetting&, ChairSetting&, BodyBaseSetting&);
    };
    const Case cases[] = {
        {"body mode 3", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_MODE = 3; }},
        {"speed 0", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_AMSD_SPEED = 0; }},
        {"accel 3001",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_AMSD2_ACCEL = 3001; }},
        {"avg 1", [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_AVG = 1; }},
        {"rate 50.1",
         [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_RATE_UD = 50.1; }},
        {"rate NaN",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_RATE_RL = std::nan(""); }},
        {"rate -0.2",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_RATE_R_F = -0.2; }},
        {"slide 61 deg",
         [](BodySetting&, ChairSetting& y, BodyBaseSetting&) { y.CHAIR_SLIDE_S = 61.0 / 57.2958; }},
        {"effect 2", [](BodySetting& x, ChairSetting&, BodyBaseSetting&) { x.BODY_EFFECT = 2; }},
        {"base mode -1",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_MODE = -1; }},
        {"modoshi 0.5",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_REAR_MODOSHI = 0.5; }},
        {"zero inf", [](BodySetting&, ChairSetting&,
                        BodyBaseSetting& z) { z.BODYBASE_REAR_ZERO = 1e300 * 1e300; }},
        {"over 0",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_OVER_F = 0.0; }},
        {"multi 100.01",
         [](BodySetting&, ChairSetting&, BodyBaseSetting& z) { z.BODYBASE_MULTI_9 = 100.01; }},
    };
    for (const Case& k : cases) {
        BodySetting b2 = b;
        ChairSetting c2 = c;
        BodyBaseSetting s2 = s;
        k.spoil(b2, c2, s2);
        EXPECT_FALSE(MotionGroupsInDialogRange(b2, c2, s2)) << k.what;
    }
    // Factory values may lie outside the sliders: a field left as it is in use passes, a
    // field changed to another value outside the range does not.
    BodyBaseSetting inUse = s;
    inUse.BODYBASE_OVER_F = 0.0;
    BodyBaseSetting request = inUse;
    EXPECT_FALSE(MotionGroupsInDialogRange(b, c, request));
    EXPECT_TRUE(MotionGroupsInDialogRange(b, c, request, &b, &c, &inUse));
    request.BODYBASE_OVER_F = -5.0;
    EXPECT_FALSE(MotionGroupsInDialogRange(b, c, request, &b, &c, &inUse));
    EXPECT_TRUE(DrivingTimeInDialogRange(1000));
    EXPECT_FALSE(DrivingTimeInDialogRange(1001));
}

}  // namespace
}  // namespace core
