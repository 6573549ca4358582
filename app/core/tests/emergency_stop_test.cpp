// The emergency stop against the run loop: the next command after the stop is the return to
// centre, no telemetry command follows until it is released, and a stop engaged while no link
// exists is carried out as soon as one opens.
#include <gtest/gtest.h>

#include <algorithm>

#include "run_fixture.h"

namespace core {
namespace {

class EmergencyStopTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        engine_.recordCommands = true;
    }
    /// Commands the engine was given since `mark` (see ScriptedEngine::commands).
    std::string Since(std::size_t mark) const { return engine_.commands.substr(mark); }
};

TEST_F(EmergencyStopTest, WhileSendingTheNextCommandCentresAndNothingFollowsUntilReleased) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(300);
    ASSERT_GT(engine_.sends, 0);

    const std::size_t mark = engine_.commands.size();
    ASSERT_TRUE(stop_.Engage("test"));
    EXPECT_FALSE(stop_.Engage("test")) << "a second stop changes nothing";
    machine_->Pass();
    EXPECT_EQ(Since(mark), "c") << "the very next pass centres, before any tick";
    const int alive = engine_.aliveRequests;
    RunFor(5000);
    EXPECT_EQ(Since(mark).find('t'), std::string::npos) << Since(mark);
    EXPECT_GE(engine_.aliveRequests - alive, 3) << "the link is kept and checked";
    EXPECT_EQ(addon_->finalizeCalls, 0);
    ASSERT_EQ(notices_.size(), 1u) << "said once per stop";
    EXPECT_NE(notices_[0].find("emergency stop"), std::string::npos);

    ASSERT_TRUE(stop_.Release("test"));
    ASSERT_TRUE(RunUntilState(kRunSending, 2500));
    RunFor(100);
    EXPECT_NE(Since(mark).find('t'), std::string::npos) << "telemetry followed again";

    // A second stop centres again.
    const std::size_t second = engine_.commands.size();
    stop_.Engage("test");
    machine_->Pass();
    EXPECT_EQ(Since(second), "c");
}

TEST_F(EmergencyStopTest, HonouredWhileADialogHoldsMotionOff) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    motionEnabled_ = 0;  // a motion dialog is open
    RunFor(50);
    const std::size_t mark = engine_.commands.size();
    stop_.Engage("test");
    machine_->Pass();
    EXPECT_EQ(Since(mark), "c");
    motionEnabled_ = 1;  // the dialog closes: still held
    RunFor(3000);
    EXPECT_EQ(Since(mark).find('t'), std::string::npos) << Since(mark);
}

// Engaged while there is no link: a TCP connection that keeps failing, a serial port search
// that finds no port. The return comes in the first pass that has a link.
TEST_F(EmergencyStopTest, EngagedWithoutALinkCentresAsSoonAsOneOpens) {
    ComSetting search = Serial();
    search.PORT = 0;
    struct Case {
        const char* name;
        ComSetting com;
    } cases[] = {{"TCP reconnect", Tcp(false)}, {"serial port search", search}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game(gameName_);
        engine_.openOk = false;
        StartRun(c.com);
        stop_.Engage("test");
        RunFor(3000);
        ASSERT_FALSE(engine_.opens.empty()) << "opens were tried";
        EXPECT_EQ(engine_.defPos, 0) << "nothing to send on";
        engine_.openOk = true;
        const std::size_t opens = engine_.opens.size();
        for (int i = 0; i < 5000 && engine_.opens.size() == opens; ++i) {
            machine_->Pass();
            clock_.Advance(1);
        }
        ASSERT_GT(engine_.opens.size(), opens);
        EXPECT_EQ(engine_.defPos, 1) << "centred in the pass that opened the link";
        RunFor(5000);
        EXPECT_EQ(engine_.sends, 0) << "the game is not followed while stopped";
        stop_.Release("test");
        ASSERT_TRUE(RunUntilState(kRunSending, 8000)) << "released: the run goes on";
        machine_->End();
        machine_.reset();
        engine_ = ScriptedEngine{};
        engine_.recordCommands = true;
    }
}

// A board that refuses the return for a while (still starting, its link full): the run, which
// otherwise sleeps until its next timed step, tries again every millisecond until the link
// takes it, and then sends it no second time for the same stop.
TEST_F(EmergencyStopTest, AReturnTheLinkRefusesIsRetriedEveryMillisecondAndTakenOnce) {
    struct Case {
        const char* name;
        bool park;
        const char* taken;  ///< the commands of the return the link takes
    } cases[] = {{"stop", false, "c"}, {"park", true, "ca"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        park_[0] = c.park ? 0 : -1;
        GameProcess game(gameName_);
        StartRun(Serial());
        ASSERT_TRUE(RunUntilState(kRunSending, 8000));
        engine_.defPosResult = -1;
        const int takenBefore = engine_.defPosTaken;
        const std::size_t engaged = engine_.commands.size();
        ASSERT_TRUE(c.park ? stop_.Park("test") : stop_.Engage("test"));
        for (int i = 0; i < 5; ++i) {
            machine_->Pass();
            ASSERT_EQ(machine_->NextPassDueMs(), clock_.NowMs() + 1) << "attempt " << i;
            clock_.Advance(1);
        }
        EXPECT_EQ(engine_.defPosTaken, takenBefore);
        EXPECT_EQ(Since(engaged).find('a'), std::string::npos)
            << "no park move before the centre is taken";
        EXPECT_TRUE(notices_.empty()) << "nothing said before it is sent";

        // Taken at the next attempt; then the run sleeps to its timers again.
        engine_.defPosResult = 0;
        const std::size_t mark = engine_.commands.size();
        const uint64_t start = clock_.NowMs();
        int passes = 0;
        while (clock_.NowMs() - start < 3000) {
            machine_->Pass();
            ++passes;
            if (passes == 1) {
                EXPECT_EQ(Since(mark), c.taken) << "taken in the first pass after the refusal";
            }
            clock_.Set(std::max(machine_->NextPassDueMs(), clock_.NowMs()));
        }
        EXPECT_EQ(Since(mark), c.taken) << "one return per stop";
        EXPECT_EQ(engine_.defPosTaken - takenBefore, 1);
        EXPECT_LT(passes, 40) << "no pass every millisecond once the return is taken";
        EXPECT_EQ(notices_.size(), 1u);

        stop_.Release("test");
        machine_->End();
        machine_.reset();
        engine_ = ScriptedEngine{};
        engine_.recordCommands = true;
        notices_.clear();
    }
}

// Park: the return to centre, then the axes with a park position to it; the rig also rests
// there while no game runs and when the run ends. Without park positions only the centre.
TEST_F(EmergencyStopTest, ParkGoesToTheParkPositionsAndTheRigRestsThereWithoutAGame) {
    park_[0] = 0;     // axis 1 at the bottom, to get in and out
    park_[5] = 1200;  // axis 6
    auto game = std::make_unique<GameProcess>(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    const std::size_t mark = engine_.commands.size();
    ASSERT_TRUE(stop_.Park("test"));
    EXPECT_TRUE(stop_.engaged());
    EXPECT_TRUE(stop_.parking());
    machine_->Pass();
    EXPECT_EQ(Since(mark), "ca");
    RunFor(3000);
    EXPECT_EQ(Since(mark), "ca") << "held, nothing else sent";
    EXPECT_FALSE(stop_.Park("test")) << "already parked";
    // The console's `s` (the stop action) on the parked rig: a stop, the rig stays where it is.
    EXPECT_TRUE(stop_.Toggle("console"));
    EXPECT_TRUE(stop_.engaged());
    EXPECT_TRUE(stop_.parking());
    RunFor(100);
    EXPECT_EQ(Since(mark), "ca") << "nothing sent: no release, no second return";
    ASSERT_TRUE(stop_.Release("test"));
    ASSERT_TRUE(RunUntilState(kRunSending, 2500));

    // The game quits: while the run waits for it, the rig rests at the park positions.
    game->Kill();
    addon_->dataResult = 0;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 200));
    const int axisSends = engine_.axisSends;
    RunFor(2100);
    EXPECT_GE(engine_.axisSends - axisSends, 2);
    const int atEnd = engine_.axisSends;
    machine_->End();
    EXPECT_EQ(engine_.axisSends, atEnd + 1) << "the end of the run parks too";
}

TEST(StopKey, KeyDownOfTheConfiguredKeyOnly) {
    struct Case {
        std::uint32_t stopKey;
        std::uintptr_t key;
        std::intptr_t flags;
        bool stop;
    } cases[] = {
        {kDefaultStopKey, 0x13, 0, true},     // Pause/Break down
        {kDefaultStopKey, 0x13, 128, false},  // its key-up
        {kDefaultStopKey, 0x13, 32, true},    // with Alt held
        {kDefaultStopKey, 123, 0, false},     // F12
        {123, 123, 0, true},                  // configured to F12
        {0, 0, 0, false},                     // no stop key
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStopKeyDown(c.stopKey, c.key, c.flags), c.stop) << c.key << "/" << c.flags;
}

TEST(EmergencyStopState, ToggleCountsEngagementsAndTellsTheListener) {
    EmergencyStop stop;
    int wakes = 0;
    stop.SetWake([&] { ++wakes; });
    std::vector<std::string> told;
    stop.SetListener([&](bool engaged, std::string_view source) {
        told.push_back(std::string(engaged ? "on " : "off ") + std::string(source));
    });
    EXPECT_TRUE(stop.Toggle("console"));
    EXPECT_TRUE(stop.engaged());
    EXPECT_EQ(stop.generation(), 1u);
    EXPECT_GT(stop.engagedAtUs(), 0u);
    EXPECT_FALSE(stop.Toggle("window"));
    EXPECT_FALSE(stop.Release("window"));
    EXPECT_TRUE(stop.Engage("hot key"));
    EXPECT_EQ(stop.generation(), 2u);
    EXPECT_EQ(told, (std::vector<std::string>{"on console", "off window", "on hot key"}));
    EXPECT_EQ(wakes, 3) << "every change wakes the run thread";
    // The engaged stop becomes a park: woken, and told, so the front ends show the park.
    EXPECT_TRUE(stop.Park("window"));
    EXPECT_TRUE(stop.parking());
    EXPECT_EQ(stop.generation(), 3u);
    EXPECT_EQ(wakes, 4);
    EXPECT_EQ(told.size(), 4u);
    stop.Release("window");
    EXPECT_TRUE(stop.Engage("console"));
    EXPECT_FALSE(stop.parking()) << "a plain stop after a park only centres";
}

}  // namespace
}  // namespace core
