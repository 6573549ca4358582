// A game whose addon names the socket its samples arrive on: the built F1 adapter, loaded from
// the program's addon folder like any addon, fed datagrams over loopback. The run waits for a
// tick's sample on that socket instead of inside the data call: the sample is sent in the pass
// that finds it, datagrams without motion cost the tick nothing, and a game that sends nothing
// keeps the run's timers (failed reads every 100 ms, alive checks, the stop) as before.
#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/process_operation.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "run_fixture.h"

namespace core {
namespace {

constexpr in_addr_t kLoopback = INADDR_LOOPBACK;
const char* const kF1Exe = "F1_2020.exe";
const char16_t* const kF1Key = u"f1_2020.exe";

/// An F1 2020 datagram of packet `id` (0 = motion) with the player's yaw.
std::vector<std::uint8_t> F1Packet2020(std::uint8_t id, float yaw) {
    std::vector<std::uint8_t> d(1464, 0);
    const std::uint16_t format = 2020;
    std::memcpy(d.data(), &format, 2);
    d[4] = 1;
    d[5] = id;
    std::memcpy(&d[24 + 48], &yaw, 4);
    return d;
}

/// True when `fd` is readable within five seconds.
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1 && (p.revents & POLLIN) != 0;
}

class DataWaitTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_symlink(fs::path(RIG_BIN_DIR) / "addon" / "addon_f1.so", dir_ / "addon_f1.so");
        ASSERT_EQ(registry_.LoadAddons(dir_), 1);
        platform::Socket probe = platform::Socket::Udp();
        ASSERT_TRUE(probe.Bind(kLoopback, 0));
        port_ = probe.LocalPort();  // free a moment ago; the addon binds it itself
        tagSETTING_DATA s{};
        ASSERT_TRUE(registry_.FindSetting(kF1Key, s));
        s.game.GAME_PORT = port_;
        s.game.GAME_SAMPLING = 10;
        registry_.StoreSetting(kF1Key, s);
        sender_ = platform::Socket::Udp();
    }
    void Send(const std::vector<std::uint8_t>& d) {
        ASSERT_EQ(sender_.SendTo(d.data(), d.size(), kLoopback, port_), static_cast<int>(d.size()));
    }
    /// Connected over TCP with the game found and its first tick waiting for a sample.
    void StartFollowing() {
        StartRun(Tcp(false));
        for (int ms = 0; ms < 10000; ++ms) {
            machine_->Pass();
            // Waiting, and settled in the sending state (an alive check may come between).
            if (machine_->DataWaitDescriptor() >= 0 && machine_->NextPassDueMs() > clock_.NowMs())
                return;
            clock_.Advance(1);
        }
        FAIL() << "no tick waits on the addon's socket";
    }
    /// Takes status messages until `want` says one is it, at most `seconds` of real time.
    template <typename Want>
    bool WaitForMessage(Want&& want, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        platform::Message msg;
        while (std::chrono::steady_clock::now() < end) {
            if (queue_.WaitOne(msg, 20) && want(msg))
                return true;
        }
        return false;
    }
    static bool IsStep(const platform::Message& m, int row, intptr_t state) {
        return m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) == row &&
               m.lparam == state;
    }

    std::uint16_t port_ = 0;
    platform::Socket sender_;
};

TEST_F(DataWaitTest, TheSampleIsSentInThePassThatFindsIt) {
    GameProcess game(kF1Exe);
    StartFollowing();
    const int fd = machine_->DataWaitDescriptor();
    EXPECT_EQ(engine_.sends, 0);

    // Car telemetry without motion: taken, and neither a sample nor a failed read.
    Send(F1Packet2020(6, 9.0f));
    ASSERT_TRUE(Readable(fd));
    machine_->Pass();
    EXPECT_EQ(engine_.sends, 0);
    EXPECT_EQ(CountStep(kStepDataRead, kStateFailed), 0);
    EXPECT_EQ(machine_->DataWaitDescriptor(), fd) << "still waiting";

    // The motion packet: sent in the same millisecond, the next tick on the sampling grid.
    Send(F1Packet2020(0, 0.5f));
    ASSERT_TRUE(Readable(fd));
    const uint64_t arrived = clock_.NowMs();
    machine_->Pass();
    EXPECT_EQ(engine_.sends, 1);
    EXPECT_EQ(clock_.NowMs(), arrived);
    EXPECT_EQ(CountStep(kStepDataRead, kStateOk), 1);
    EXPECT_EQ(CountStep(kStepDataSend, kStateOk), 1);
    EXPECT_EQ(engine_.setStates, 1) << "the first tick applied the settings";
    EXPECT_EQ(machine_->DataWaitDescriptor(), -1) << "no tick waits";
    // The tick fell due a few milliseconds ago at most; the next one is due 10 ms after it.
    const uint64_t next = machine_->NextPassDueMs();
    EXPECT_GT(next, arrived);
    EXPECT_LE(next, arrived + 10);

    // The next tick takes a sample that is already there at once.
    Send(F1Packet2020(0, 0.45f));  // a turn a car can make in the tick
    ASSERT_TRUE(Readable(fd));
    clock_.Set(next);
    machine_->Pass();
    EXPECT_EQ(engine_.sends, 2);
    EXPECT_EQ(engine_.setStates, 1);
}

TEST_F(DataWaitTest, AGameThatSendsNothingKeepsTheRunsTimers) {
    GameProcess game(kF1Exe);
    StartFollowing();
    // Passes only at the machine's deadlines for three seconds: a read fails each 100 ms (the
    // addon's own wait before) and the board is asked every second.
    const uint64_t start = clock_.NowMs();
    const int aliveBefore = engine_.aliveRequests;
    int passes = 0;
    std::vector<uint64_t> failedAt;
    int failedSeen = CountStep(kStepDataRead, kStateFailed);
    while (clock_.NowMs() - start < 3000) {
        machine_->Pass();
        ++passes;
        const int failed = CountStep(kStepDataRead, kStateFailed);
        if (failed != failedSeen)
            failedAt.push_back(clock_.NowMs() - start);
        failedSeen = failed;
        clock_.Set(std::max(machine_->NextPassDueMs(), clock_.NowMs()));
    }
    EXPECT_EQ(engine_.sends, 0);
    ASSERT_GE(failedAt.size(), 20u);
    EXPECT_LE(failedAt.size(), 30u);
    EXPECT_GE(failedAt[0], 90u);
    for (size_t i = 1; i < failedAt.size(); ++i)
        EXPECT_GE(failedAt[i] - failedAt[i - 1], 100u) << "failure " << i;
    EXPECT_GE(engine_.aliveRequests - aliveBefore, 2) << "alive checks go on";
    EXPECT_EQ(engine_.setStates, 0);
    // No pass every millisecond: a few per failed read and per alive check.
    EXPECT_LT(passes, 3000 / 10);

    // A sample after all that is sent as soon as it is there.
    while (machine_->state() != kRunSending || machine_->DataWaitDescriptor() < 0) {
        machine_->Pass();
        clock_.Advance(1);
        ASSERT_LT(clock_.NowMs() - start, 10000u);
    }
    Send(F1Packet2020(0, 0.5f));
    ASSERT_TRUE(Readable(machine_->DataWaitDescriptor()));
    machine_->Pass();
    EXPECT_EQ(engine_.sends, 1);
}

// The run thread itself, on the real clock: it sleeps on the socket, sends a sample as it
// arrives and ends when told to, whether or not the game sends.
TEST_F(DataWaitTest, TheRunThreadSleepsOnTheSocketAndStops) {
    platform::SetClockForTesting(nullptr);
    GameProcess game(kF1Exe);
    registry_.SetComSetting(Tcp(false));
    MainFlags flags;
    registry_.SetMainFlags(flags);
    CProcessOperation op(engine_, registry_, "Local\\rig_wait_test_" + std::to_string(::getpid()));
    ASSERT_EQ(op.Start(queue_.handle()), 1);
    // A read failed: the game is followed and sends nothing.
    ASSERT_TRUE(WaitForMessage(
        [](const platform::Message& m) { return IsStep(m, kStepDataRead, kStateFailed); }, 30));
    // One motion packet every 20 ms (at most 500) until one is sent.
    bool sent = false;
    for (int i = 0; i < 500 && !sent; ++i) {
        Send(F1Packet2020(0, 0.5f));
        platform::SleepMs(20);
        sent = CountStep(kStepDataSend, kStateOk) > 0;
    }
    EXPECT_TRUE(sent);
    const RunEndSummary end = op.Stop();
    EXPECT_TRUE(end.ran);
    EXPECT_FALSE(op.IsRunning());
    EXPECT_GE(engine_.sends, 1);
}

}  // namespace
}  // namespace core
