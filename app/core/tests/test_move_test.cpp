// The test move against the run loop on the injectable clock: one axis goes slowly from where it
// rests to the low end of its stroke, to the high end and back, then holds; only while no
// telemetry is followed; the emergency stop ends it at once with the return to centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/axis_sweep.h"
#include "run_fixture.h"

namespace core {
namespace {

/// A layout of actuator type 2 (eight axes), axis 3 with centre 2500 and stroke 5000.
ActuatorSetting TypeTwoLayout() {
    ActuatorSetting a{};
    a.OM = 2;
    for (int k = 0; k < 8; ++k) {
        ActuatorSlot& s = a.slot[7 + k];
        s.INF_AXISNO = k + 1;
        s.INF_CENTER = k < 4 ? 2500 : 5000;
        s.INF_STROKE = k < 4 ? 5000 : 10000;
    }
    return a;
}

class TestMoveTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        engine_.recordCommands = true;
        engine_.hasLayout = true;
        engine_.layout = TypeTwoLayout();
    }
    /// Targets of `axis` in the direct axis commands from command `from` on, and whether any
    /// of those commands moved another axis.
    std::vector<int> TargetsOf(int axis, std::size_t from, bool* others = nullptr) const {
        std::vector<int> targets;
        for (std::size_t i = from; i < engine_.axisCommands.size(); ++i) {
            const AxisData& d = engine_.axisCommands[i];
            for (int k = 0; k < 8; ++k) {
                if (d.axis[k].enabled == 0)
                    continue;
                if (k + 1 == axis)
                    targets.push_back(static_cast<int>(d.axis[k].target));
                else if (others != nullptr)
                    *others = true;
            }
        }
        return targets;
    }
    bool Noticed(const std::string& text) const {
        return std::any_of(notices_.begin(), notices_.end(),
                           [&](const std::string& n) { return n.find(text) != std::string::npos; });
    }
};

// Stopped while following the game: the axis goes from its centre down to 0, up to 5000 and
// back to 2500 at a bounded speed (every move slow), nothing else moves, then it holds.
TEST_F(TestMoveTest, FromAStopSweepsOneAxisThroughItsStrokeAndHolds) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    stop_.Engage("test");
    RunFor(10);
    const std::size_t commandMark = engine_.commands.size();
    const std::size_t axisMark = engine_.axisCommands.size();

    ASSERT_TRUE(stop_.RequestTestMove(3, "test"));
    RunFor(14000);
    EXPECT_TRUE(Noticed("test move of axis 3: from 2500 slowly down to 0, up to 5000"))
        << notices_.back();
    EXPECT_TRUE(Noticed("test move of axis 3 done: holding at 2500"));
    EXPECT_TRUE(stop_.engaged());
    EXPECT_TRUE(stop_.testMove());
    bool others = false;
    const std::vector<int> t = TargetsOf(3, axisMark, &others);
    EXPECT_FALSE(others) << "only the chosen axis moves";
    EXPECT_EQ(engine_.commands.substr(commandMark).find_first_not_of('a'), std::string::npos)
        << "neither telemetry nor a return to centre during the move";
    ASSERT_GT(t.size(), 100u);
    EXPECT_NEAR(t.front(), 2500, 5000 * 60 / 6000) << "starts where the axis rests";
    EXPECT_EQ(t.back(), 2500) << "ends exactly there";
    const auto low = std::min_element(t.begin(), t.end());
    const auto high = std::max_element(t.begin(), t.end());
    EXPECT_EQ(*low, 0);
    EXPECT_EQ(*high, 5000);
    EXPECT_LT(low, high) << "down first, then up";
    // Slow: a whole stroke takes six seconds, so no frame moves more than the stroke's share of
    // a frame period (and a bit for a late pass).
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_LE(std::abs(t[i] - t[i - 1]), 5000 * 60 / 6000 + 1) << "frame " << i;
    for (const AxisCommand& c : {engine_.axisCommands.back().axis[2]}) {
        EXPECT_EQ(c.speed, 30);
        EXPECT_EQ(c.accel, 200);
        EXPECT_EQ(c.decel, 200);
    }

    // Holds: nothing more is sent until the stop changes.
    const std::size_t held = engine_.commands.size();
    RunFor(3000);
    EXPECT_EQ(engine_.commands.size(), held);

    // After a move the stop action does not release: it stops (the return to centre), and
    // only the next one resumes.
    EXPECT_TRUE(stop_.Toggle("test"));
    machine_->Pass();
    // The engine's return to centre, then seat F (slot 14, axis 8), which that return leaves
    // where it is: alone, to its centre, slowly.
    EXPECT_EQ(engine_.commands.substr(held), "ca");
    bool otherAxes = false;
    EXPECT_EQ(TargetsOf(8, engine_.axisCommands.size() - 1, &otherAxes), std::vector<int>{5000});
    EXPECT_FALSE(otherAxes);
    EXPECT_EQ(engine_.axisCommands.back().axis[7].speed, 30);
    EXPECT_FALSE(stop_.Toggle("test"));
    ASSERT_TRUE(RunUntilState(kRunSending, 3000)) << "resumed: the game is followed again";
}

// The emergency stop in the middle of the move: the very next command is the return to centre,
// and no frame of the move follows. The same for a park (to the park positions).
TEST_F(TestMoveTest, StopOrParkInTheMiddleEndsTheMoveAtOnce) {
    park_[2] = 300;
    for (const bool park : {false, true}) {
        SCOPED_TRACE(park ? "park" : "stop");
        StartRun(Serial());
        ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000)) << "waiting for a game";
        RunFor(1500);
        ASSERT_TRUE(stop_.RequestTestMove(3, "test"));
        RunFor(3000);
        ASSERT_TRUE(stop_.engaged()) << "the move holds the rig like a stop";
        ASSERT_TRUE(stop_.testMove());
        ASSERT_TRUE(Noticed("test move of axis 3: from 300")) << "starts at the park position";

        const std::size_t mark = engine_.commands.size();
        const std::size_t axisMark = engine_.axisCommands.size();
        if (park) {
            EXPECT_TRUE(stop_.Park("test"));
        } else {
            EXPECT_TRUE(stop_.Engage("test")) << "a stop during a move counts";
        }
        machine_->Pass();
        // The return to centre, then one direct command: seat F (axis 8, which that return
        // leaves) to its centre, and for a park the park positions too.
        EXPECT_EQ(engine_.commands.substr(mark), "ca") << "the next pass returns";
        RunFor(5000);
        EXPECT_EQ(engine_.commands.substr(mark), "ca") << "no frame of the move";
        ASSERT_EQ(engine_.axisCommands.size(), axisMark + 1);
        EXPECT_EQ(engine_.axisCommands[axisMark].axis[7].target, 5000u) << "seat F's centre";
        if (park) {
            const AxisCommand& c = engine_.axisCommands[axisMark].axis[2];
            EXPECT_EQ(c.target, 300u) << "the park position";
        }
        EXPECT_FALSE(stop_.testMove());
        EXPECT_TRUE(Noticed("test move of axis 3 ended early"));
        stop_.Release("test");
        machine_->End();
        machine_.reset();
        notices_.clear();
        engine_.commands.clear();
        engine_.axisCommands.clear();
    }
}

// Following the game, without a board, or on an axis no actuator uses: refused with a reason,
// and the rig goes on as before.
TEST_F(TestMoveTest, RefusedWhileFollowingTelemetryOrWithoutABoardOrAxis) {
    // No board yet: the port does not open.
    engine_.openOk = false;
    StartRun(Serial());
    RunFor(100);
    ASSERT_TRUE(stop_.RequestTestMove(2, "test"));
    RunFor(10);
    EXPECT_TRUE(Noticed("test move of axis 2 refused: no controller board is connected"));
    EXPECT_FALSE(stop_.engaged());
    machine_->End();
    machine_.reset();

    engine_.openOk = true;
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    const int sends = engine_.sends;
    ASSERT_TRUE(stop_.RequestTestMove(2, "test"));
    RunFor(500);
    EXPECT_TRUE(
        Noticed("test move of axis 2 refused: only while the rig is stopped, parked or "
                "waiting for a game"));
    EXPECT_FALSE(stop_.engaged());
    EXPECT_GT(engine_.sends, sends) << "the game is still followed";
    EXPECT_TRUE(TargetsOf(2, 0).empty());

    stop_.Engage("test");
    engine_.layout.slot[8].INF_AXISNO = 0;  // nothing on axis 2 any more
    ASSERT_TRUE(stop_.RequestTestMove(2, "test"));
    RunFor(500);
    EXPECT_TRUE(Noticed("test move of axis 2 refused: no actuator of the layout"));
    EXPECT_FALSE(stop_.testMove());
    EXPECT_FALSE(stop_.RequestTestMove(0, "test"));
    EXPECT_FALSE(stop_.RequestTestMove(9, "test"));
}

TEST(AxisStroke, FromTheFirstSlotOfTheTypeWithItsRangeLimit) {
    ActuatorSetting a = TypeTwoLayout();
    a.slot[1].INF_AXISNO = 3;  // a slot of type 1: not driven by type 2, so not the one
    a.slot[1].INF_STROKE = 100;
    auto s = StrokeOfAxis(a, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->low, 0);
    EXPECT_EQ(s->centre, 2500);
    EXPECT_EQ(s->high, 5000);
    a.slot[9].INF_TOMOVE = 1000;
    s = StrokeOfAxis(a, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->low, 1500);
    EXPECT_EQ(s->high, 3500);
    EXPECT_TRUE(StrokeOfAxis(a, 8)) << "type 2's eighth axis (the slot the centring skips)";
    a.slot[9].INF_STROKE = 0;
    EXPECT_FALSE(StrokeOfAxis(a, 3));
    a.OM = 7;
    EXPECT_FALSE(StrokeOfAxis(a, 1));
}

// The path's timing: legs at one speed, a target every frame period, both stroke ends and the
// rest exactly.
TEST(AxisSweepPath, LegsAtOneSpeedEndingAtTheRest) {
    AxisSweep sweep;
    sweep.Start(1, AxisStroke{1000, 3000, 7000}, 4000, 10000);
    EXPECT_EQ(sweep.durationMs(), (3000 + 6000 + 3000) * kSweepStrokeMs / 6000);
    EXPECT_EQ(sweep.Next(10000), 4000);
    EXPECT_FALSE(sweep.Next(10000 + kSweepFrameMs - 1));
    EXPECT_EQ(sweep.Next(10000 + 3000), 1000);         // the low end after the first leg
    EXPECT_EQ(sweep.Next(10000 + 3000 + 6000), 7000);  // the high end after the whole stroke
    EXPECT_EQ(sweep.Next(10000 + 10500), 5500);
    EXPECT_EQ(sweep.Next(10000 + 11990), 4010);
    EXPECT_TRUE(sweep.active());
    EXPECT_EQ(sweep.Next(10000 + 60000), 4000) << "a late pass still ends at the rest";
    EXPECT_FALSE(sweep.active());
    EXPECT_FALSE(sweep.Next(10000 + 60100));

    // Frames that fall beside the turning points: the first one past each is the end itself.
    sweep.Start(1, AxisStroke{1000, 3000, 7000}, 4000, 0);
    EXPECT_EQ(sweep.Next(2990), 1010);
    EXPECT_EQ(sweep.Next(3040), 1000);
    EXPECT_EQ(sweep.Next(3090), 1090);
    EXPECT_EQ(sweep.Next(9020), 7000);
    EXPECT_EQ(sweep.Next(9070), 6930);
}

}  // namespace
}  // namespace core
