// The live actuator view: the fixed part built from the layout, the channel that hands the view
// from the run thread to other threads in one piece, and what the run loop publishes while it
// follows a game, stops and parks.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <thread>

#include "core/actuator_view.h"
#include "run_fixture.h"

namespace core {
namespace {

TEST(ActuatorViewLayout, RangesCentresAndParkPerAxis) {
    ActuatorSetting layout{};
    layout.OM = kActuatorType2Axis;
    // Axis 3: whole stroke. Axis 1: movable range 1000 around the centre, cut at the stroke.
    layout.slot[31] = ActuatorSlot{3, 5000, 10000, 0, 0, 0, 0, 31};
    layout.slot[32] = ActuatorSlot{1, 4500, 5000, 1000, 0, 0, 0, 32};
    layout.slot[7] = ActuatorSlot{5, 100, 200, 0, 0, 0, 0, 7};  // not a slot of this type
    const ActuatorViewSnapshot v = ActuatorViewOfLayout(layout, {-1, -1, 700, -1, 9, -1, -1, -1});

    const ActuatorViewAxis& a3 = v.axis[2];
    EXPECT_EQ(a3.flags, kViewAxisPresent);
    EXPECT_EQ(a3.strokeMin, 0);
    EXPECT_EQ(a3.strokeMax, 10000);
    EXPECT_EQ(a3.centre, 5000);
    EXPECT_EQ(a3.park, 700);
    const ActuatorViewAxis& a1 = v.axis[0];
    EXPECT_EQ(a1.strokeMin, 3500);
    EXPECT_EQ(a1.strokeMax, 5000);
    EXPECT_EQ(a1.park, 4500) << "no park position: the centre";
    for (int k : {1, 3, 4, 5, 6, 7})
        EXPECT_EQ(v.axis[k].flags, 0u) << "axis " << k + 1;
    EXPECT_EQ(v.publication, 0u);
    EXPECT_EQ(v.state, 0u);

    layout.OM = 0;
    EXPECT_EQ(ActuatorViewOfLayout(layout, {}).axis[2].flags, 0u) << "no usable layout";
}

TEST(ActuatorViewChannel, NothingBeforeTheFirstPublication) {
    ActuatorViewChannel channel;
    ActuatorViewSnapshot out{};
    out.state = 77;
    EXPECT_FALSE(channel.Read(out));
    EXPECT_EQ(out.state, 77u);
    EXPECT_EQ(channel.publications(), 0u);

    ActuatorViewSnapshot s{};
    s.axis[4].target = 1234;
    s.publication = 999;  // replaced by the channel's own count
    channel.Publish(s);
    ASSERT_TRUE(channel.Read(out));
    EXPECT_EQ(out.axis[4].target, 1234);
    EXPECT_EQ(out.publication, 1u);
    EXPECT_EQ(channel.publications(), 1u);
}

// Every field of publication n is derived from n, so a copy mixing two publications shows.
ActuatorViewSnapshot Numbered(std::uint32_t n) {
    ActuatorViewSnapshot s{};
    s.publishedMs = n;
    s.state = n * 3;
    for (int k = 0; k < kViewAxes; ++k) {
        const auto base = static_cast<std::int32_t>(n * 7 + k);
        s.axis[k] = ActuatorViewAxis{base, base + 1, base + 2, base + 3, base + 4, n};
    }
    return s;
}

bool Consistent(const ActuatorViewSnapshot& s) {
    const auto n = static_cast<std::uint32_t>(s.publishedMs);
    if (s.publication != n || s.state != n * 3)
        return false;
    for (int k = 0; k < kViewAxes; ++k) {
        const auto base = static_cast<std::int32_t>(n * 7 + k);
        const ActuatorViewAxis want{base, base + 1, base + 2, base + 3, base + 4, n};
        if (std::memcmp(&s.axis[k], &want, sizeof want) != 0)
            return false;
    }
    return true;
}

TEST(ActuatorViewChannel, AReaderRacingTheWriterNeverSeesATornView) {
    // Both sides are bounded: the writer stops after a fixed number of publications or once
    // the reader has copied enough views, the reader once it has or the writer is done.
    ActuatorViewChannel channel;
    constexpr std::uint32_t kMaxPublications = 2000000;
    constexpr std::uint64_t kReads = 20000;
    std::atomic<bool> writerDone{false};
    std::atomic<bool> readerDone{false};
    std::thread writer([&] {
        for (std::uint32_t n = 1; n <= kMaxPublications && !readerDone.load(); ++n)
            channel.Publish(Numbered(n));
        writerDone.store(true);
    });
    std::uint64_t reads = 0;
    std::uint64_t torn = 0;
    std::uint64_t last = 0;
    bool ordered = true;
    while (!writerDone.load() && reads < kReads) {
        ActuatorViewSnapshot s{};
        if (!channel.Read(s))
            continue;
        ++reads;
        torn += Consistent(s) ? 0 : 1;
        ordered = ordered && s.publication >= last;
        last = s.publication;
    }
    readerDone.store(true);
    writer.join();
    ActuatorViewSnapshot s{};
    ASSERT_TRUE(channel.Read(s));
    EXPECT_TRUE(Consistent(s));
    EXPECT_EQ(s.publication, channel.publications());
    EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
    EXPECT_TRUE(ordered) << "a reader never goes back to an older publication";
}

class RunViewTest : public RunFixture {
  protected:
    ActuatorViewSnapshot View() {
        ActuatorViewSnapshot v{};
        EXPECT_TRUE(view_.Read(v));
        return v;
    }
};

TEST_F(RunViewTest, FollowingStoppedAndParkedTargets) {
    park_ = {-1, 600, -1, -1, -1, -1, -1, -1};
    engine_.layout = layout_;  // the scripted engine records its centring and axis commands
    engine_.hasLayout = true;
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    engine_.RecordSent(1, 7100);  // what the step sent
    engine_.RecordSent(2, 3300);
    engine_.RecordSent(3, 999);  // no slot of the layout drives axis 3
    RunFor(100);

    ActuatorViewSnapshot v = View();
    EXPECT_EQ(v.state, kViewFollowing);
    EXPECT_EQ(v.axis[0].target, 7100);
    EXPECT_EQ(v.axis[1].target, 3300);
    EXPECT_EQ(v.axis[1].strokeMin, 1500);
    EXPECT_EQ(v.axis[1].strokeMax, 3500);
    EXPECT_EQ(v.axis[1].park, 600);
    EXPECT_NE(v.axis[0].flags & kViewAxisTargetKnown, 0u);
    EXPECT_EQ(v.axis[2].flags, 0u) << "no slot drives axis 3";

    engine_.RecordSent(1, 7200);
    engine_.sentTargets.axis[1] = SentTargetEntry{};  // as after a new link: nothing sent yet
    const std::uint64_t before = view_.publications();
    RunFor(100);
    EXPECT_GT(view_.publications(), before) << "every tick publishes";
    v = View();
    EXPECT_EQ(v.axis[0].target, 7200);
    EXPECT_EQ(v.axis[1].flags, kViewAxisPresent) << "no target known";

    stop_.Engage("test");
    machine_->Pass();
    v = View();
    EXPECT_EQ(v.state, kViewStopped);
    EXPECT_EQ(v.axis[0].target, 5000);
    EXPECT_EQ(v.axis[1].target, 2500);
    const std::uint64_t held = view_.publications();
    RunFor(2000);
    EXPECT_EQ(view_.publications(), held) << "a held stop sends nothing and publishes nothing";

    stop_.Park("test");
    machine_->Pass();
    v = View();
    EXPECT_EQ(v.state, kViewStopped | kViewParked);
    EXPECT_EQ(v.axis[0].target, 5000) << "no park position: its centre";
    EXPECT_EQ(v.axis[1].target, 600);

    stop_.Release("test");
    ASSERT_TRUE(RunUntilState(kRunSending, 3000));
    RunFor(100);
    EXPECT_EQ(View().state, kViewFollowing);

    game.Kill();  // the game quits: the rig waits at its park positions
    addon_->dataResult = 0;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 2000));
    RunFor(1100);
    v = View();
    EXPECT_EQ(v.state, kViewParked);
    EXPECT_EQ(v.axis[1].target, 600);
}

// A board that stops answering shows in the view and in a notice at once, and so does its
// return; a layout the actuator dialog saved shows within a second, without a restart.
TEST_F(RunViewTest, ALostLinkAndASavedLayoutShowWhileTheRunGoesOn) {
    engine_.layout = layout_;
    engine_.hasLayout = true;
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    ASSERT_EQ(View().state, kViewFollowing);

    engine_.ackAlive = false;  // the board goes silent
    ASSERT_TRUE(RunUntilState(kRunPrepare, 3000));
    EXPECT_EQ(View().state & (kViewLinkLost | kViewFollowing), kViewLinkLost);
    const auto lost = std::count_if(notices_.begin(), notices_.end(), [](const std::string& n) {
        return n.rfind("link to the controller lost: no answer from a controller", 0) == 0;
    });
    EXPECT_EQ(lost, 1) << "once, with the reason";
    RunFor(6000);  // reconnect attempts that fail say nothing more
    EXPECT_NE(View().state & kViewLinkLost, 0u);
    EXPECT_EQ(std::count_if(notices_.begin(), notices_.end(),
                            [](const std::string& n) { return n.find("lost") != n.npos; }),
              1);

    engine_.ackAlive = true;  // back
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    EXPECT_EQ(View().state, kViewFollowing);
    EXPECT_NE(std::find_if(notices_.begin(), notices_.end(),
                           [](const std::string& n) {
                               return n.rfind("link to the controller back", 0) == 0;
                           }),
              notices_.end());

    // The actuator dialog saves a new centre for axis 2 (the engine takes it at once).
    ASSERT_EQ(View().axis[1].centre, 2500);
    engine_.layout.slot[32].INF_CENTER = 3000;
    RunFor(1100);
    EXPECT_EQ(View().axis[1].centre, 3000);
    EXPECT_EQ(View().state, kViewFollowing);
}

}  // namespace
}  // namespace core
