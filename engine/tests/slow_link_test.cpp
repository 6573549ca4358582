// A board that takes bytes more slowly than the steps produce them, on a pseudo-terminal and on
// TCP: each step's frames go out whole and in order, a step the link cannot take yet is skipped
// and counted, and what waits between the program and the board stays bounded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board_frames.h"
#include "board_link.h"
#include "platform/clock.h"
#include "platform/pseudo_terminal.h"
#include "platform/tcp_stream.h"
#include "platform/thread.h"

namespace engine {
namespace {

constexpr int kAxes = 8;
constexpr std::size_t kStepBytes = kAxes * kLegacyFrameSize;

// One step as the cueing step sends it: eight legacy frames in a newest-wins batch, every
// position carrying the step number.
void SendStep(BoardLink& link, int step) {
    FrameBatchScope batch(link, true);
    const ActuatorMove move{125, 1500, 1500};
    const BoardInfo board{1, {'1', '0', '5'}, 0};
    for (int axis = 1; axis <= kAxes; ++axis) {
        ActuatorSlot slot{};
        slot.INF_AXISNO = axis;
        slot.INF_STROKE = 0xFFFF;
        ActuatorTarget target{};
        target.position = step;
        ASSERT_EQ(link.SendActuatorCommand(&slot, &move, &target, &board, 0), 0);
    }
}

// True when the link's sent-target record holds @p step on every axis.
bool SentTargetsAre(const BoardLink& link, int step) {
    SentTargets sent{};
    link.CopySentTargets(sent);
    for (const SentTargetEntry& e : sent.axis) {
        if (e.known != 1 || e.target != step) {
            return false;
        }
    }
    return true;
}

// The board's side: cuts the byte stream into frames and checks that they arrive as whole
// steps (axes 1-8 with one step number), in rising step order.
class StepDecoder {
  public:
    /// Feeds bytes; returns the step numbers completed by them.
    std::vector<int> Feed(const std::string& bytes) {
        std::vector<int> done;
        pending_ += bytes;
        while (pending_.size() >= kLegacyFrameSize) {
            const std::string f = pending_.substr(0, kLegacyFrameSize);
            pending_.erase(0, kLegacyFrameSize);
            EXPECT_EQ(f[0], '\x02');
            EXPECT_EQ(f[24], '\x03');
            EXPECT_EQ(static_cast<std::uint8_t>(f[25]),
                      BlockCheck(reinterpret_cast<const std::uint8_t*>(f.data()) + 1, 24));
            const int axis = std::stoi(f.substr(2, 1), nullptr, 16);
            const int step = std::stoi(f.substr(15, 4), nullptr, 16);
            EXPECT_EQ(axis, nextAxis_) << "a step's frames arrive whole and in axis order";
            if (axis == 1) {
                EXPECT_GT(step, lastStep_) << "steps arrive in order";
                current_ = step;
            } else {
                EXPECT_EQ(step, current_);
            }
            nextAxis_ = axis == kAxes ? 1 : axis + 1;
            if (axis == kAxes) {
                lastStep_ = step;
                done.push_back(step);
            }
        }
        return done;
    }
    int lastStep() const { return lastStep_; }

  private:
    std::string pending_;
    int nextAxis_ = 1;
    int current_ = -1;
    int lastStep_ = -1;
};

TEST(SlowLink, SerialLineSlowerThanTheStepsKeepsOneStepInFlight) {
    // 19 200 baud carries 1.92 bytes per ms: a step's 208 bytes take 109 ms, eleven steps of
    // 10 ms. The board reads exactly at the line rate, timed by the test clock.
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);
    setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    platform::ManualClock clock(5000);
    platform::SetClockForTesting(&clock);
    BoardLink link;
    ComSetting com{};
    com.TYPE = kComTypeSerial;
    com.BOUDRATE = 19200;
    com.PORT = 1;
    ASSERT_EQ(link.Open(&com), 1);

    constexpr int kSteps = 300;
    constexpr int kPeriodMs = 10;
    constexpr int kWireSteps = 11;
    StepDecoder board;
    double budget = 0;
    std::uint64_t written = 0;
    std::uint64_t read = 0;
    int worstLag = 0;
    int decoded = 0;
    int lastWritten = 0;
    int recordWrong = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const std::uint64_t writesBefore = link.writeStats().writes;
        SendStep(link, step);
        written = link.writeStats().bytes;
        // The record follows the steps that went out; a skipped one leaves it alone.
        if (link.writeStats().writes > writesBefore) {
            lastWritten = step;
        }
        recordWrong += SentTargetsAre(link, lastWritten) ? 0 : 1;
        budget += 1.92 * kPeriodMs;
        // Take what the line delivered in this period (bounded wait for the pty to pass it on).
        while (budget >= 1.0 && read < written) {
            char buf[512];
            const std::size_t want = std::min<std::size_t>(
                {sizeof buf, static_cast<std::size_t>(budget), written - read});
            int n = pty->Read(buf, want);
            if (n == 0 && pty->WaitReadable(1000)) {
                n = pty->Read(buf, want);
            }
            ASSERT_GT(n, 0);
            read += static_cast<std::uint64_t>(n);
            budget -= n;
            for (const int done : board.Feed(std::string(buf, static_cast<std::size_t>(n)))) {
                worstLag = std::max(worstLag, step - done);
                ++decoded;
            }
        }
        if (read == written) {
            budget = std::min(budget, 1.92 * kPeriodMs);  // an idle line saves up nothing
        }
        clock.Advance(kPeriodMs);
    }
    const auto stats = link.writeStats();
    EXPECT_EQ(stats.writes + stats.skippedBatches, static_cast<std::uint64_t>(kSteps));
    EXPECT_EQ(stats.bytes, stats.writes * kStepBytes);
    EXPECT_GE(stats.skippedBatches, static_cast<std::uint64_t>(kSteps * 8 / 10));
    EXPECT_GE(decoded, kSteps / kWireSteps - 2);
    // A step reaches the board within its own wire time plus one period, however long it runs.
    EXPECT_LE(worstLag, kWireSteps + 1);
    EXPECT_GE(board.lastStep(), kSteps - 2 * kWireSteps) << "the newest target wins";
    EXPECT_EQ(recordWrong, 0) << "steps whose sent-target record was not the last step written";

    link.Close();
    platform::SetClockForTesting(nullptr);
    unsetenv("ORMCS_SERIAL_PORTS");
}

TEST(SlowLink, TcpBoardThatReadsSlowlyNeitherBlocksNorQueuesTheSteps) {
    auto listener = platform::TcpListener::Listen(0x7F000001, 0);
    ASSERT_TRUE(listener);
    // A board's small receive window (an accepted socket inherits it from the listener).
    int small = 2048;
    ASSERT_EQ(::setsockopt(listener->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    BoardLink link;
    ComSetting com{};
    com.TYPE = kComTypeTcp;
    com.TCP_IP = 0x7F000001;
    com.TCP_PORT = listener->port();
    ASSERT_EQ(link.Open(&com), 1);
    auto peer = listener->Accept(2000);
    ASSERT_TRUE(peer);

    // The board takes 64 bytes every 5 ms while the steps come every millisecond.
    std::atomic<bool> sending{true};
    std::string early;
    std::thread reader([&] {
        char buf[64];
        for (int i = 0; i < 2000 && sending.load(); ++i) {
            const int n = peer->ReceiveNow(buf, sizeof buf);
            if (n > 0) {
                early.append(buf, static_cast<std::size_t>(n));
            }
            platform::SleepMs(5);
        }
    });
    constexpr int kSteps = 1500;
    int lastWritten = 0;
    int recordWrong = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const std::uint64_t writesBefore = link.writeStats().writes;
        SendStep(link, step);
        if (link.writeStats().writes > writesBefore) {
            lastWritten = step;
        }
        recordWrong += SentTargetsAre(link, lastWritten) ? 0 : 1;
        platform::SleepMs(1);
    }
    sending = false;
    reader.join();
    const auto stats = link.writeStats();

    // Whatever was still between the program and the board when the steps stopped.
    std::string late;
    char buf[4096];
    for (int idle = 0; idle < 200;) {
        const int n = peer->ReceiveNow(buf, sizeof buf);
        if (n > 0) {
            late.append(buf, static_cast<std::size_t>(n));
            idle = 0;
        } else {
            ++idle;
            platform::SleepMs(1);
        }
    }
    StepDecoder board;
    board.Feed(early + late);
    EXPECT_EQ(stats.writes + stats.skippedBatches, static_cast<std::uint64_t>(kSteps));
    EXPECT_EQ(early.size() + late.size(), stats.bytes) << "every written step arrives whole";
    EXPECT_GT(stats.skippedBatches, static_cast<std::uint64_t>(kSteps) / 2);
    // Without the bound all 1500 steps (312 kB) would queue up; with it, a receive window and
    // one step.
    EXPECT_LT(late.size(), 64u * 1024u);
    EXPECT_LT(stats.bytes, kSteps * kStepBytes / 2);
    EXPECT_EQ(recordWrong, 0) << "steps whose sent-target record was not the last step written";
    link.Close();
}

}  // namespace
}  // namespace engine
