#include "board_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "board_frames.h"
#include "platform/clock.h"
#include "platform/pseudo_terminal.h"
#include "platform/socket.h"
#include "platform/tcp_stream.h"
#include "platform/thread.h"

namespace engine {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

// Collects what the link wrote to a pseudo-terminal, waiting (bounded) for @p bytes.
std::string ReadBytes(platform::PseudoTerminal& pty, std::size_t bytes, int timeoutMs = 3000) {
    std::string out;
    char buf[512];
    for (int waited = 0; out.size() < bytes && waited < timeoutMs; waited += 5) {
        pty.WaitReadable(5);
        const int n = pty.Read(buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    return out;
}

std::string Frame(const std::uint8_t* f, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(f), n);
}

// Polls the link until @p done or a bounded number of tries.
template <typename Pred>
bool PollUntil(BoardLink& link, Pred done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        link.ReceivePoll();
        platform::SleepMs(1);
    }
    return done();
}

class SerialLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pty_ = platform::PseudoTerminal::Create();
        ASSERT_TRUE(pty_);
        setenv("ORMCS_SERIAL_PORTS", pty_->devicePath().c_str(), 1);
        ComSetting com{};
        com.TYPE = kComTypeSerial;
        com.BOUDRATE = 250000;
        com.PORT = 1;
        ASSERT_EQ(link_.Open(&com), 1);
    }
    void TearDown() override {
        link_.Close();
        platform::SetClockForTesting(nullptr);
        unsetenv("ORMCS_SERIAL_PORTS");
    }
    std::string Command(const ActuatorSlot& slot, int position, bool vibration = false,
                        const char* version = "000", int flags = 0, int period = 100,
                        int amplitude = 10) {
        ActuatorMove move{125, 1500, 1500};
        ActuatorTarget target{};
        target.position = position;
        target.vibration = vibration ? 1 : 0;
        target.period = period;
        target.amplitude = amplitude;
        BoardInfo board{};
        board.version[0] = version[0];
        EXPECT_EQ(link_.SendActuatorCommand(&slot, &move, &target, &board, flags), 0);
        const bool current = UsesCurrentFrame(version[0]);
        return ReadBytes(*pty_, current ? kCurrentFrameSize : kLegacyFrameSize);
    }
    // Position digits of a frame read back.
    static int Position(const std::string& frame) {
        return std::stoi(frame.substr(15, 4), nullptr, 16);
    }

    std::unique_ptr<platform::PseudoTerminal> pty_;
    BoardLink link_;
};

TEST_F(SerialLinkTest, RequestsRepliesAndSetting) {
    int setting[2] = {};
    ASSERT_EQ(link_.GetSerialSetting(setting), 1);
    EXPECT_EQ(setting[0], 250000);
    EXPECT_EQ(setting[1], 1);

    // A null record is refused without touching the link in use.
    EXPECT_EQ(link_.Open(nullptr), 0);
    ASSERT_EQ(link_.GetSerialSetting(setting), 1);

    ASSERT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 100), 1);
    ASSERT_EQ(link_.SendRequest(kVersionFrame, sizeof kVersionFrame, 0), 1);
    EXPECT_EQ(ReadBytes(*pty_, 8), Frame(kIsFrame, 4) + Frame(kVersionFrame, 4));

    EXPECT_EQ(link_.ReceivePoll(), 0);  // nothing waiting
    const char reply[] = "\x06\x02&105\x03";
    ASSERT_EQ(pty_->Write(reply, 7, 1000), 7);
    ASSERT_TRUE(PollUntil(link_, [&] { return link_.response().versionValid == 1; }));
    EXPECT_EQ(link_.response().ack, 1);
    EXPECT_EQ(std::string(link_.response().version, 3), "105");
    ResponseRecord copy{};
    EXPECT_EQ(link_.GetResponse(&copy), 1);
    EXPECT_EQ(copy.versionValid, 1);
    EXPECT_EQ(link_.GetResponse(nullptr), 0);
    link_.ClearResponse();
    EXPECT_EQ(link_.response().ack, 0);

    // The state block is copied, but with a serial link the slave table is not filled.
    ControllerState state{};
    SlaveTable slaves{};
    EXPECT_EQ(link_.GetState(&state, &slaves), 0);
    link_.Close();
    EXPECT_EQ(link_.GetSerialSetting(setting), 0);
    EXPECT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 100), 0);
    EXPECT_EQ(link_.GetState(&state, &slaves), 1);
}

TEST_F(SerialLinkTest, LegacyAndCurrentFrames) {
    ActuatorSlot slot{};
    slot.INF_AXISNO = 1;
    slot.INF_CENTER = 1000;
    slot.INF_STROKE = 4000;
    slot.INF_TYPE = 13;
    const std::string legacy = Command(slot, 2048, false, "593", 0, 0, 0);
    ASSERT_EQ(legacy.size(), 26u);
    EXPECT_EQ(legacy, std::string("\x02!105DC05DC007D080000000\x03\x58", 26));

    const std::string current = Command(slot, 2048, false, "600", /*flags=*/1, 0, 0);
    ASSERT_EQ(current.size(), 27u);
    EXPECT_EQ(current.substr(1, 24), "#105DC05DC007D0800000003");  // mode: slot 13 + flag bit
    EXPECT_EQ(static_cast<std::uint8_t>(current[26]),
              BlockCheck(reinterpret_cast<const std::uint8_t*>(current.data()) + 1, 25));

    ControllerState state{};
    SlaveTable slaves{};
    link_.GetState(&state, &slaves);
    EXPECT_EQ(state.axis[0].target, 2048);
    EXPECT_EQ(state.axis[0].present, 0);
}

TEST_F(SerialLinkTest, ClampsOfTheCommand) {
    struct Case {
        const char* name;
        int stroke, centre, tomove, reverse, target, sent;
    } cases[] = {
        {"inside", 1000, 500, 0, 0, 700, 700},
        {"over stroke", 1000, 500, 0, 0, 1200, 1000},
        {"over stroke reversed", 1000, 500, 0, 1, 1200, 0},
        {"negative", 1000, 500, 0, 0, -5, 0},
        {"range above", 1000, 500, 100, 0, 900, 600},
        {"range below", 1000, 500, 100, 0, 100, 400},
        {"range cut by stroke", 1000, 950, 100, 0, 990, 990},
        {"range floor 0", 1000, 50, 100, 0, 10, 10},
    };
    for (const auto& c : cases) {
        ActuatorSlot slot{};
        slot.INF_AXISNO = 2;
        slot.INF_STROKE = c.stroke;
        slot.INF_CENTER = c.centre;
        slot.INF_TOMOVE = c.tomove;
        slot.INF_REVERSE = c.reverse;
        EXPECT_EQ(Position(Command(slot, c.target)), c.sent) << c.name;
    }
}

TEST_F(SerialLinkTest, VibrationTogglesEveryHalfPeriod) {
    platform::ManualClock clock(10000);
    platform::SetClockForTesting(&clock);
    ActuatorSlot slot{};
    slot.INF_AXISNO = 3;
    slot.INF_STROKE = 4000;
    slot.INF_CENTER = 2000;
    std::vector<int> seen;
    seen.push_back(Position(Command(slot, 2000, true)));  // starts at base + amplitude
    clock.Advance(49);
    seen.push_back(Position(Command(slot, 2500, true)));  // new targets are ignored
    clock.Advance(1);
    seen.push_back(Position(Command(slot, 2500, true)));
    clock.Advance(50);
    seen.push_back(Position(Command(slot, 2500, true)));
    EXPECT_EQ(seen, (std::vector<int>{2010, 2010, 1990, 2010}));
    // Off: the target is used again; on again: a new base is held.
    EXPECT_EQ(Position(Command(slot, 2500, false)), 2500);
    clock.Advance(50);
    EXPECT_EQ(Position(Command(slot, 3000, true)), 2990);
}

TEST_F(SerialLinkTest, DirectAxisCommands) {
    ActuatorSetting layout{};
    layout.slot[4].INF_AXISNO = 1;
    layout.slot[4].INF_STROKE = 3000;
    layout.slot[9].INF_AXISNO = 1;  // only the first slot of an axis counts
    layout.slot[9].INF_STROKE = 100;
    layout.slot[6].INF_AXISNO = 3;
    layout.slot[6].INF_STROKE = 500;
    AxisCommand cmds[8] = {};
    cmds[0] = AxisCommand{1, {}, 10, 20, 30, 4000, 0, {}, 0, 0};
    cmds[1] = AxisCommand{1, {}, 10, 20, 30, 100, 0, {}, 0, 0};  // axis 2 has no slot
    cmds[2] = AxisCommand{0, {}, 10, 20, 30, 100, 0, {}, 0, 0};  // not enabled
    ASSERT_EQ(link_.SendAxisCommands(cmds, layout), 0);
    const std::string out = ReadBytes(*pty_, 26, 500);
    ASSERT_EQ(out.size(), 26u);
    EXPECT_EQ(out.substr(1, 23), "!10014001E000A0BB800000");
    EXPECT_EQ(link_.SendAxisCommands(nullptr, layout), -1);
}

// The sent-target record: every command that reaches the line counts, axis 8 too, with the
// position that went into the frame; a new open forgets it all.
TEST_F(SerialLinkTest, SentTargetsAreThePositionsTheLineTook) {
    SentTargets sent{};
    link_.CopySentTargets(sent);
    for (const SentTargetEntry& e : sent.axis) {
        EXPECT_EQ(e.known, 0);
    }

    ActuatorSlot slot{};
    slot.INF_AXISNO = 8;
    slot.INF_STROKE = 3000;
    EXPECT_EQ(Position(Command(slot, 4000)), 3000) << "clamped to the stroke";
    ActuatorSetting layout{};
    layout.slot[6].INF_AXISNO = 3;
    layout.slot[6].INF_STROKE = 500;
    AxisCommand cmds[8] = {};
    cmds[2] = AxisCommand{1, {}, 10, 20, 30, 900, 0, {}, 0, 0};
    ASSERT_EQ(link_.SendAxisCommands(cmds, layout), 0);
    ASSERT_EQ(ReadBytes(*pty_, 26, 500).size(), 26u);

    link_.CopySentTargets(sent);
    EXPECT_EQ(sent.axis[7].known, 1);
    EXPECT_EQ(sent.axis[7].target, 3000);
    EXPECT_EQ(sent.axis[2].known, 1);
    EXPECT_EQ(sent.axis[2].target, 500) << "the direct command's stroke clip";
    for (int k : {0, 1, 3, 4, 5, 6}) {
        EXPECT_EQ(sent.axis[k].known, 0) << "axis " << k + 1;
    }

    ComSetting com{};
    com.TYPE = kComTypeSerial;
    com.BOUDRATE = 250000;
    com.PORT = 1;
    ASSERT_EQ(link_.Open(&com), 1);
    link_.CopySentTargets(sent);
    EXPECT_EQ(sent.axis[7].known, 0) << "a new link was told nothing yet";

    // With no link open nothing is sent, so nothing is recorded.
    link_.Close();
    const ActuatorMove move{125, 1500, 1500};
    ActuatorTarget target{};
    target.position = 100;
    const BoardInfo board{};
    EXPECT_EQ(link_.SendActuatorCommand(&slot, &move, &target, &board, 0), 0);
    link_.CopySentTargets(sent);
    EXPECT_EQ(sent.axis[7].known, 0);
}

// Sends one command per axis 1-8 (positions 1000 + 10 * axis) for a board of @p version.
void SendEightAxes(BoardLink& link, const char* version) {
    ActuatorMove move{125, 1500, 1500};
    BoardInfo board{};
    board.version[0] = version[0];
    for (int axis = 1; axis <= 8; ++axis) {
        ActuatorSlot slot{};
        slot.INF_AXISNO = axis;
        slot.INF_STROKE = 4000;
        ActuatorTarget target{};
        target.position = 1000 + 10 * axis;
        ASSERT_EQ(link.SendActuatorCommand(&slot, &move, &target, &board, 0), 0);
    }
}

TEST_F(SerialLinkTest, BatchedFramesGoOutInOneWriteWithTheSameBytes) {
    for (const char* version : {"105", "600"}) {
        SCOPED_TRACE(version);
        const std::size_t frame =
            UsesCurrentFrame(version[0]) ? kCurrentFrameSize : kLegacyFrameSize;
        auto before = link_.writeStats();
        SendEightAxes(link_, version);
        const std::string oneByOne = ReadBytes(*pty_, 8 * frame);
        EXPECT_EQ(link_.writeStats().writes - before.writes, 8u);

        before = link_.writeStats();
        {
            FrameBatchScope batch(link_);
            SendEightAxes(link_, version);
            FrameBatchScope nested(link_);  // an inner scope does not write on its own
        }
        const std::string batched = ReadBytes(*pty_, 8 * frame);
        EXPECT_EQ(link_.writeStats().writes - before.writes, 1u);
        EXPECT_EQ(link_.writeStats().bytes - before.bytes, 8 * frame);
        ASSERT_EQ(oneByOne.size(), 8 * frame);
        EXPECT_EQ(batched, oneByOne);
    }
}

TEST_F(SerialLinkTest, ABatchLargerThanItsBufferIsSplitInOrder) {
    const int rounds = static_cast<int>(FrameBatch::kCapacity / (8 * kLegacyFrameSize)) + 1;
    std::string expected;
    for (int r = 0; r < rounds; ++r) {
        SendEightAxes(link_, "105");
        expected += ReadBytes(*pty_, 8 * kLegacyFrameSize);
    }
    const auto before = link_.writeStats();
    {
        FrameBatchScope batch(link_);
        for (int r = 0; r < rounds; ++r) {
            SendEightAxes(link_, "105");
        }
    }
    EXPECT_EQ(link_.writeStats().writes - before.writes, 2u);
    EXPECT_EQ(ReadBytes(*pty_, expected.size()), expected);
}

// Reads what waits on the board's side until nothing more comes for 100 ms (at most 10 s).
void DrainBoard(platform::PseudoTerminal& pty) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(10);
    auto quietSince = Clock::now();
    char buf[4096];
    while (Clock::now() < end && Clock::now() - quietSince < std::chrono::milliseconds(100)) {
        if (pty.Read(buf, sizeof buf) > 0) {
            quietSince = Clock::now();
        } else {
            platform::SleepMs(1);
        }
    }
}

// A board that stops reading fills the line until a write is cut short. The board then holds
// part of a frame at most: the link is lost (the port closed, as a TCP link whose write failed)
// so that no later command is read as the rest of it, and requests fail until the reconnect,
// which the run loop makes when its alive request fails. Requests with no time limit end too.
TEST_F(SerialLinkTest, AWriteCutShortLosesTheLinkInsteadOfLeavingHalfAFrame) {
    std::string block;
    for (int i = 0; i < 256; ++i) {
        block += Frame(kIsFrame, sizeof kIsFrame);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    ComSetting com{};
    com.TYPE = kComTypeSerial;
    com.BOUDRATE = 250000;
    com.PORT = 1;
    for (const int timeoutMs : {20, 0}) {
        SCOPED_TRACE(testing::Message() << "write time-out " << timeoutMs);
        int taken = 0;
        // A pseudo-terminal holds some tens of kilobytes while its reader sleeps.
        while (taken < 4096 && link_.SendRequest(bytes, block.size(), timeoutMs) == 1) {
            ++taken;
        }
        ASSERT_LT(taken, 4096) << "the full line refused a write";
        int setting[2] = {};
        ASSERT_EQ(link_.GetSerialSetting(setting), 0) << "the port is closed: the link is lost";

        // The board reads again: nothing written after the cut may reach it.
        DrainBoard(*pty_);
        EXPECT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 100), 0);
        {
            FrameBatchScope step(link_, true);
            SendEightAxes(link_, "105");
        }
        EXPECT_EQ(ReadBytes(*pty_, 1, 300), "") << "no command continues the cut frame";

        // The reconnect starts with whole frames.
        ASSERT_EQ(link_.Open(&com), 1);
        ASSERT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 100), 1);
        EXPECT_EQ(ReadBytes(*pty_, sizeof kIsFrame), Frame(kIsFrame, sizeof kIsFrame));
    }
}

// An owner with its own lock takes the wait for the wire out of its locked section: the writes
// that would wait leave it owed (once), the step's undrained batch owes nothing, and the bytes
// are the same.
TEST_F(SerialLinkTest, DeferredDrainsAreOwedOnceAndKeepTheBytes) {
    EXPECT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 100), 1);
    EXPECT_FALSE(link_.TakeOwedDrain()) << "drained in place when not deferred";

    link_.DeferDrains(true);
    ASSERT_EQ(link_.SendRequest(kVersionFrame, sizeof kVersionFrame, 100), 1);
    EXPECT_TRUE(link_.TakeOwedDrain());
    EXPECT_FALSE(link_.TakeOwedDrain());
    link_.DrainSerial();
    EXPECT_EQ(ReadBytes(*pty_, 8), Frame(kIsFrame, 4) + Frame(kVersionFrame, 4));

    {
        FrameBatchScope step(link_, true);
        SendEightAxes(link_, "105");
    }
    EXPECT_FALSE(link_.TakeOwedDrain()) << "a step never waits for the wire";
    EXPECT_EQ(ReadBytes(*pty_, 8 * kLegacyFrameSize).size(), 8 * kLegacyFrameSize);
    link_.Close();
    link_.DrainSerial();  // no port: nothing to wait for
}

TEST(SerialSearch, RetriesTheLastPortOnceThenMovesOn) {
    auto a = platform::PseudoTerminal::Create();
    auto b = platform::PseudoTerminal::Create();
    ASSERT_TRUE(a && b);
    // Ports 3 and 7 exist; the others are listed but cannot be opened.
    const std::string list = "/nonexistent/p1,/nonexistent/p2," + a->devicePath() +
                             ",/nonexistent/p4,/nonexistent/p5,/nonexistent/p6," + b->devicePath();
    setenv("ORMCS_SERIAL_PORTS", list.c_str(), 1);
    BoardLink link;
    ComSetting com{};
    com.BOUDRATE = 1000000;
    std::vector<int> ports;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(link.Open(&com), 1) << i;
        int setting[2] = {};
        link.GetSerialSetting(setting);
        ports.push_back(setting[1]);
    }
    EXPECT_EQ(ports, (std::vector<int>{3, 3, 7, 7, 3}));
    link.Close();
    unsetenv("ORMCS_SERIAL_PORTS");

    setenv("ORMCS_SERIAL_PORTS", "/nonexistent/p1", 1);
    EXPECT_EQ(link.Open(&com), 0);
    com.PORT = 2;  // beyond the list
    EXPECT_EQ(link.Open(&com), 0);
    unsetenv("ORMCS_SERIAL_PORTS");
}

class TcpLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listener_ = platform::TcpListener::Listen(kLoopback, 0);
        ASSERT_TRUE(listener_);
    }
    void TearDown() override { platform::SetSocketsStartupFailureForTesting(false); }
    int Open() {
        ComSetting com{};
        com.TYPE = kComTypeTcp;
        com.TCP_IP = kLoopback;
        com.TCP_PORT = listener_->port();
        return link_.Open(&com);
    }
    std::string Receive(platform::TcpStream& s, std::size_t bytes) {
        std::string out;
        char buf[256];
        for (int i = 0; i < 2000 && out.size() < bytes; ++i) {
            const int n = s.ReceiveNow(buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
            } else {
                platform::SleepMs(1);
            }
        }
        return out;
    }

    std::unique_ptr<platform::TcpListener> listener_;
    BoardLink link_;
};

TEST_F(TcpLinkTest, ExchangeSplitRepliesAndPeerClose) {
    ASSERT_EQ(Open(), 1);
    auto peer = listener_->Accept(2000);
    ASSERT_TRUE(peer);
    ASSERT_EQ(link_.SendRequest(kInitFrame, sizeof kInitFrame, 0), 1);
    EXPECT_EQ(Receive(*peer, 4), Frame(kInitFrame, 4));

    // A version reply split across two reads, after an ACK.
    ASSERT_TRUE(peer->SendAll("\x06\x02&1", 4));
    ASSERT_TRUE(PollUntil(link_, [&] { return link_.response().ack == 1; }));
    EXPECT_EQ(link_.response().versionValid, 0);
    ASSERT_TRUE(peer->SendAll("05\x03", 3));
    ASSERT_TRUE(PollUntil(link_, [&] { return link_.response().versionValid == 1; }));
    EXPECT_EQ(std::string(link_.response().version, 3), "105");
    // Without a TCP-setting receiver the poll reports nothing, even when bytes arrived.
    ASSERT_TRUE(peer->SendAll("\x06", 1));
    platform::SleepMs(20);
    EXPECT_EQ(link_.ReceivePoll(), 0);

    // The peer goes away in the middle of a frame: the link notices and refuses writes.
    ASSERT_TRUE(peer->SendAll("\x02&9", 3));
    peer.reset();
    ASSERT_TRUE(PollUntil(link_, [&] { return link_.tcp().closedByPeer(); }));
    EXPECT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 0), 0);

    // The next open works and starts with a clean framer.
    ASSERT_EQ(Open(), 1);
    auto again = listener_->Accept(2000);
    ASSERT_TRUE(again);
    link_.ClearResponse();
    ASSERT_TRUE(again->SendAll("5\x03\x02&602\x03", 9));
    ASSERT_TRUE(PollUntil(link_, [&] { return link_.response().versionValid == 1; }));
    EXPECT_EQ(std::string(link_.response().version, 3), "602");
}

TEST_F(TcpLinkTest, BatchedFramesGoOutInOneWrite) {
    ASSERT_EQ(Open(), 1);
    auto peer = listener_->Accept(2000);
    ASSERT_TRUE(peer);
    SendEightAxes(link_, "105");
    const std::string oneByOne = Receive(*peer, 8 * kLegacyFrameSize);
    const auto before = link_.writeStats();
    {
        FrameBatchScope batch(link_);
        SendEightAxes(link_, "105");
    }
    EXPECT_EQ(link_.writeStats().writes - before.writes, 1u);
    ASSERT_EQ(oneByOne.size(), 8 * kLegacyFrameSize);
    EXPECT_EQ(Receive(*peer, 8 * kLegacyFrameSize), oneByOne);
}

// A board (or anything else on its port) that accepts the connection and never reads: the
// single-actuator commands fill the socket's buffers, and the write that finds no room breaks
// the link within the send time-out instead of blocking the caller for good.
TEST_F(TcpLinkTest, BoardThatNeverReadsBreaksTheLinkWithinTheSendTimeOut) {
    // A small receive window on the board's side, so the buffers fill after fewer frames.
    const int small = 4096;
    ::setsockopt(listener_->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(Open(), 1);
    auto peer = listener_->Accept(2000);
    ASSERT_TRUE(peer);
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    const auto began = Clock::now();
    std::int64_t slowest = 0;
    int calls = 0;
    while (link_.tcp().IsConnected() && calls < 200000 && since(began) < 60000) {
        const auto start = Clock::now();
        SendEightAxes(link_, "105");
        slowest = std::max<std::int64_t>(slowest, since(start));
        ++calls;
    }
    ASSERT_FALSE(link_.tcp().IsConnected()) << "the full buffers broke the link";
    // Whole milliseconds on both clocks: the measured wait may come out 1 ms short.
    EXPECT_GE(slowest, platform::TcpStream::kSendTimeoutMs - 1) << "the board had its full time";
    // Eight frames, of which at most one waits out the time-out: later ones fail at once.
    EXPECT_LT(slowest, 2 * platform::TcpStream::kSendTimeoutMs + 5000);
    EXPECT_TRUE(link_.tcp().HasSocket()) << "broken, not gone: the run loop's checks fail";
    const auto start = Clock::now();
    EXPECT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 0), 0);
    SendEightAxes(link_, "105");
    EXPECT_LT(since(start), platform::TcpStream::kSendTimeoutMs) << "no wait on a broken link";
    EXPECT_EQ(link_.tcp().OutputQueued(), 0);

    // The board sees the connection reset; the reconnect starts with whole frames.
    std::string got;
    char buf[4096];
    int n = 1;
    for (int i = 0; i < 20000 && n >= 0; ++i) {
        n = peer->ReceiveNow(buf, sizeof buf);
        if (n == 0)
            platform::SleepMs(1);
    }
    EXPECT_EQ(n, -1);
    ASSERT_EQ(Open(), 1);
    auto again = listener_->Accept(2000);
    ASSERT_TRUE(again);
    ASSERT_EQ(link_.SendRequest(kIsFrame, sizeof kIsFrame, 0), 1);
    EXPECT_EQ(Receive(*again, sizeof kIsFrame), Frame(kIsFrame, sizeof kIsFrame));
}

TEST_F(TcpLinkTest, RefusedConnectAndSocketsNotStarted) {
    const std::uint16_t port = listener_->port();
    listener_.reset();  // nothing listens there any more
    ComSetting com{};
    com.TYPE = kComTypeTcp;
    com.TCP_IP = kLoopback;
    com.TCP_PORT = port;
    EXPECT_EQ(link_.Open(&com), 0);
    com.TCP_PORT = 70000;
    EXPECT_EQ(link_.Open(&com), 0);
    EXPECT_EQ(link_.Open(nullptr), 0);

    listener_ = platform::TcpListener::Listen(kLoopback, 0);
    platform::SetSocketsStartupFailureForTesting(true);
    EXPECT_EQ(Open(), 0);
    // Serial does not depend on the socket library.
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);
    setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    ComSetting serial{};
    serial.BOUDRATE = 250000;
    serial.PORT = 1;
    EXPECT_EQ(link_.Open(&serial), 1);
    link_.Close();
    unsetenv("ORMCS_SERIAL_PORTS");
}

TEST(BoardLinkCommand, NullArgumentsAreRefused) {
    BoardLink link;
    ActuatorSlot slot{};
    ActuatorMove move{};
    ActuatorTarget target{};
    BoardInfo board{};
    EXPECT_EQ(link.SendActuatorCommand(nullptr, &move, &target, &board, 0), -1);
    EXPECT_EQ(link.SendActuatorCommand(&slot, nullptr, &target, &board, 0), -1);
    EXPECT_EQ(link.SendActuatorCommand(&slot, &move, nullptr, &board, 0), -1);
    EXPECT_EQ(link.SendActuatorCommand(&slot, &move, &target, nullptr, 0), -1);
    // No link at all: the command still counts as sent.
    EXPECT_EQ(link.SendActuatorCommand(&slot, &move, &target, &board, 0), 0);
}

}  // namespace
}  // namespace engine
