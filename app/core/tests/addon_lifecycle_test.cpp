// When the run loop initialises and finalises a game's addon, and how it decides that a game is
// gone. An addon that is never finalised keeps its socket or mapping: after the game quits and
// comes back while the run was stopped, it would read the old source for ever.
#include "platform/shared_memory.h"
#include "run_fixture.h"

namespace core {
namespace {

using AddonLifecycleTest = RunFixture;

TEST_F(AddonLifecycleTest, EveryInitialisationIsFinalisedOnceAcrossStopsAndGameRestarts) {
    auto game = std::make_unique<GameProcess>(gameName_);
    // First run: serving, then stopped (pause, reconnect or exit all end the run like this).
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    machine_->End();
    EXPECT_EQ(addon_->initCalls, 1);
    EXPECT_EQ(addon_->finalizeCalls, 1) << "a run that ends while serving finalises the addon";

    // Second run: the game quits (ten failed ticks, presence check) and comes back.
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    game->Kill();
    addon_->dataResult = 0;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 1000));
    EXPECT_EQ(addon_->finalizeCalls, 2);
    addon_->dataResult = 1;
    game = std::make_unique<GameProcess>(gameName_);
    ASSERT_TRUE(RunUntilState(kRunSending, 3000));
    EXPECT_EQ(addon_->initCalls, 3);
    machine_->End();
    EXPECT_EQ(addon_->finalizeCalls, 3);

    // A run that never found a game finalises nothing, and ending twice finalises once.
    game->Kill();
    StartRun(Serial());
    RunFor(3000);
    machine_->End();
    machine_->End();
    EXPECT_EQ(addon_->initCalls, 3);
    EXPECT_EQ(addon_->finalizeCalls, 3);
}

TEST_F(AddonLifecycleTest, MotionOffKeepsTheAddonAndSearchesAgainWithoutFinalising) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    motionEnabled_ = 0;
    ASSERT_TRUE(RunUntilState(kRunMotionOff, 100));
    motionEnabled_ = 1;
    ASSERT_TRUE(RunUntilState(kRunSending, 3000));
    EXPECT_EQ(addon_->initCalls, 2) << "initialised again in place";
    EXPECT_EQ(addon_->finalizeCalls, 0);
    machine_->End();
    EXPECT_EQ(addon_->finalizeCalls, 1);
}

TEST_F(AddonLifecycleTest, ALinkLostWhileSendingFinalisesTheAddonOnEveryTransport) {
    struct Case {
        const char* name;
        int type;
        int sendingState;
    };
    for (const Case c : {Case{"serial", kComTypeSerial, kRunSending},
                         Case{"EtherCAT", kComTypeEtherCat, kRunEcatSending},
                         Case{"Motionnet", kComTypeMotionnet, kRunMnetSending}}) {
        SCOPED_TRACE(c.name);
        ResetAddon();
        engine_ = ScriptedEngine{};
        engine_.ecatServoOn = 1;
        engine_.mnetSlaves = engine_.mnetSeton = 4;
        GameProcess game(gameName_);
        ComSetting com = Serial();
        com.TYPE = c.type;
        StartRun(com);
        ASSERT_TRUE(RunUntilState(c.sendingState, 8000));
        RunFor(11000);  // the field buses let the drives settle for 10 s
        ASSERT_GT(engine_.sends, 0);
        // The board stops answering (serial) or the bus stops delivering data (field buses).
        engine_.ackAlive = false;
        engine_.recvResult = 0;
        RunFor(1500);
        EXPECT_EQ(addon_->finalizeCalls, 1);
        RemoteSettingFrame f{};
        ASSERT_TRUE(remote_->ReadCurrent(f));
        EXPECT_EQ(f.payload.gameKey[0], 0) << "the remote payload no longer names the game";
        machine_->End();
        EXPECT_EQ(addon_->finalizeCalls, 1) << "not finalised a second time at the end";
    }
}

TEST_F(AddonLifecycleTest, EtherCatIsStoppedByTheRunThreadAsTheRunEnds) {
    ComSetting com{};
    com.TYPE = kComTypeEtherCat;
    StartRun(com);
    ASSERT_TRUE(RunUntilState(kRunEcatGameSearch, 3000));
    EXPECT_EQ(engine_.ecatStops, 0);
    machine_->End();
    EXPECT_EQ(engine_.ecatStops, 1);
}

// A game found through a game-source block is checked by that block, not by a process that
// would have to carry the block's name.
class SharedMemoryGameTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        blockName_ = GameSourceName(kMatchPrivatePhysics, ::getpid() % 100);
        const std::string support = blockName_ + "/Block Game";
        ::setenv("RIG_FAKE_SUPPORT_A", support.c_str(), 1);
        registry_.UnloadAddons();
        ASSERT_EQ(registry_.LoadAddons(dir_), 1);
    }
    std::string blockName_;
};

TEST_F(SharedMemoryGameTest, AStalledSourceIsKeptWhileItsBlockExistsAndDroppedWhenItGoes) {
    auto block = platform::SharedMemory::Create(blockName_, 4096);
    ASSERT_TRUE(block);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    EXPECT_EQ(machine_->match().kind, kMatchPrivatePhysics);

    // The source stalls: the block is still there, so the game stays and is re-initialised
    // by nothing; the actuators are sent home now and then.
    addon_->dataResult = 0;
    const int defPos = engine_.defPos;
    RunFor(6000);
    EXPECT_EQ(addon_->finalizeCalls, 0);
    EXPECT_EQ(addon_->initCalls, 1);
    EXPECT_GT(engine_.defPos, defPos);

    // The block goes away: the game is lost and searched again.
    block.reset();
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 1000));
    EXPECT_EQ(addon_->finalizeCalls, 1);
}

}  // namespace
}  // namespace core
