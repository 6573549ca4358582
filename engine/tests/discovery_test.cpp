/*
 * Tests board discovery at four levels: parsing one board reply, reassembling framed UDP datagrams
 * per sender, the TCP setting client that sends a search request and lists the boards that answer,
 * and the background search thread that reports boards through a callback. LoopbackBoards plays
 * the answering boards. Each test first waits for the "\x02Z\x03" request to learn the reply port,
 * then sends framed replies from distinct loopback addresses. Search-thread tests install a manual
 * clock in SetUp and remove it in TearDown, so time-outs move only with Advance. Every fixture
 * resets the sockets-startup failure switch so a forced refusal does not reach later tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "board_reply.h"
#include "board_search.h"
#include "loopback_board.h"
#include "platform/clock.h"
#include "tcp_setting_client.h"
#include "udp_receiver.h"

namespace engine {
namespace {

using testing::LoopbackBoards;

// Views the string's characters as unsigned bytes without copying, so the pointer is only usable
// while the string lives unchanged.
const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The accepted cases are exactly nine bytes beginning with lowercase "zo", with the version taken
// from the three bytes after it. The last four bytes give the port as hex in either case: "EB11"
// and "eb11" both give 60177. A non-hex byte ("1G", " B") still accepts the reply but yields port
// 0. Eight or ten bytes, or a capital in "zo", are rejected.
TEST(BoardReply, ParsesVersionAndPortAndRejectsOtherShapes) {
    struct Case {
        std::string content;
        bool accepted;
        std::string version;
        int port;
    } cases[] = {
        {"zo105EB11", true, "105", 60177}, {"zo105eb11", true, "105", 60177},
        {"zo105EB1G", true, "105", 0},     {"zo105 B11", true, "105", 0},
        {"zo105EB1", false, "", 0},    // 8 bytes
        {"zo105EB110", false, "", 0},  // 10 bytes
        {"Zo105EB11", false, "", 0},       {"zO105EB11", false, "", 0},
    };
    for (const Case& c : cases) {
        BoardInfo board{};
        // Preset to a value the parser never produces, so a rejection can be shown to leave the
        // output unwritten.
        int port = -7;
        EXPECT_EQ(ParseBoardReply(Bytes(c.content), c.content.size(), board, port), c.accepted)
            << c.content;
        if (c.accepted) {
            EXPECT_EQ(board.valid, 1);
            EXPECT_EQ(std::string(board.version, 3), c.version);
            EXPECT_EQ(port, c.port) << c.content;
        } else {
            EXPECT_EQ(port, -7) << "outputs untouched on rejection";
        }
    }
}

// Collects each completed frame with its sender in delivery order. Add has the assembler's
// callback shape, with user pointing at the Delivered.
struct Delivered {
    std::vector<std::pair<std::uint32_t, std::string>> frames;
    static void Add(void* user, std::uint32_t sender, const std::uint8_t* c, std::size_t n) {
        static_cast<Delivered*>(user)->frames.emplace_back(
            sender, std::string(reinterpret_cast<const char*>(c), n));
    }
};

// Sender 10 opens "zo1" without an end byte and keeps its slot. Sender 11's complete "zo2" is
// delivered at once, its trailing bytes after the end byte are ignored, and it holds no slot
// afterwards. Sender 10's remainder then completes "zo105EB11", so delivery follows completion
// order: 11 before 10.
TEST(UdpFrameAssembler, ReassemblesPerSenderAndFreesFinishedSlots) {
    Delivered d;
    UdpFrameAssembler a(0x02, 0x03, &Delivered::Add, &d);
    const std::string first = "\x02zo1", second = "05EB11\x03";
    ASSERT_TRUE(a.Feed(10, Bytes(first), first.size()));
    const std::string other = "\x02zo2\x03 trailing bytes outside a frame";
    ASSERT_TRUE(a.Feed(11, Bytes(other), other.size()));
    EXPECT_EQ(a.SlotsInUse(), 1) << "only the sender in mid-frame keeps a slot";
    ASSERT_TRUE(a.Feed(10, Bytes(second), second.size()));
    EXPECT_EQ(a.SlotsInUse(), 0);
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.frames[0], std::make_pair(11u, std::string("zo2")));
    EXPECT_EQ(d.frames[1], std::make_pair(10u, std::string("zo105EB11")));
}

// The open frame carries 100 'x' plus 200 'y' content bytes. Content beyond kMaxContent is cut,
// but the frame is still delivered when the end byte arrives.
TEST(UdpFrameAssembler, OverlongFrameIsCutAndMoreSendersThanSlotsAreDropped) {
    Delivered d;
    UdpFrameAssembler a(0x02, 0x03, &Delivered::Add, &d);
    const std::string open = "\x02" + std::string(100, 'x'), more(100, 'y');
    ASSERT_TRUE(a.Feed(1, Bytes(open), open.size()));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(a.Feed(1, Bytes(more), more.size()));
    const std::string close = "\x03";
    ASSERT_TRUE(a.Feed(1, Bytes(close), 1));
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0].second.size(), UdpFrameAssembler::kMaxContent);

    // Frames without an end byte from 256 senders hold every slot; a 257th sender is dropped,
    // a sender already holding a slot still gets through.
    const std::string start = "\x02zo";
    for (std::uint32_t s = 100; s < 100 + UdpFrameAssembler::kSlots; ++s) {
        ASSERT_TRUE(a.Feed(s, Bytes(start), start.size()));
    }
    EXPECT_EQ(a.SlotsInUse(), UdpFrameAssembler::kSlots);
    // Feed returns false when a new sender finds no free slot.
    EXPECT_FALSE(a.Feed(9999, Bytes(start), start.size()));
    const std::string rest = "105EB11\x03";
    // Sender 100 already owns a slot, so its continuation is accepted and completes the frame.
    EXPECT_TRUE(a.Feed(100, Bytes(rest), rest.size()));
    EXPECT_EQ(d.frames.back(), std::make_pair(100u, std::string("zo105EB11")));
}

class TcpSettingExchange : public ::testing::Test {
  protected:
    // Deleting here closes a receiver left open by a failed assertion. Clearing the switch lets
    // later tests start sockets.
    void TearDown() override {
        client.Delete();
        platform::SetSocketsStartupFailureForTesting(false);
    }
    TcpSettingClient client;
    LoopbackBoards boards;
};

// Loopback 3 and 2 send valid replies; the two from loopback 4 are the eight- and ten-byte shapes
// and are rejected. The list therefore holds two entries in arrival order, not address order.
// "ea61" gives 0xEA61.
TEST_F(TcpSettingExchange, TwoBoardsListedInArrivalOrderAndListSurvivesDelete) {
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.Request(boards.port()));
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    EXPECT_EQ(request, "\x02Z\x03");

    ASSERT_TRUE(LoopbackBoards::SendFrom(3, replyPort, LoopbackBoards::Framed("zo105EB11")));
    ASSERT_TRUE(LoopbackBoards::SendFrom(2, replyPort, LoopbackBoards::Framed("zo600ea61")));
    ASSERT_TRUE(LoopbackBoards::SendFrom(4, replyPort, LoopbackBoards::Framed("zo105EB1")));
    ASSERT_TRUE(LoopbackBoards::SendFrom(4, replyPort, LoopbackBoards::Framed("zo105EB110")));

    BoardSearchEntry* list = nullptr;
    int count = -1;
    // GetList refuses when either output pointer is null.
    EXPECT_FALSE(client.GetList(nullptr, &count));
    EXPECT_FALSE(client.GetList(&list, nullptr));
    ASSERT_TRUE(client.GetList(&list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].ipv4, testing::Loopback(3));
    EXPECT_EQ(list[0].board.valid, 1);
    EXPECT_EQ(std::string(list[0].board.version, 3), "105");
    EXPECT_EQ(list[0].board.pad7, 0);
    EXPECT_EQ(list[0].tcpPort, 60177);
    EXPECT_EQ(list[1].ipv4, testing::Loopback(2));
    EXPECT_EQ(list[1].tcpPort, 0xEA61);

    // The first Delete closes the receiver and returns 0; the second finds nothing open and
    // returns -1. The collected list is kept until ClearList empties it.
    EXPECT_EQ(client.Delete(), 0);
    EXPECT_EQ(client.Delete(), -1);
    ASSERT_TRUE(client.GetList(&list, &count));
    EXPECT_EQ(count, 2) << "the list outlives the receiver";
    client.ClearList();
    ASSERT_TRUE(client.GetList(&list, &count));
    EXPECT_EQ(count, 0);
}

// Boards at loopback 2 through 34 reply one after another. The count stops at kBoardSearchListMax,
// and list[31] holding loopback 33 shows that entries keep arrival order up to the cap while the
// last arrival is left out.
TEST_F(TcpSettingExchange, ThirtyThirdBoardIsNotListed) {
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.Request(boards.port()));
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    for (int b = 2; b < 2 + 33; ++b) {
        ASSERT_TRUE(LoopbackBoards::SendFrom(b, replyPort, LoopbackBoards::Framed("zo105EB11")));
        // Collect as the run loop's receive poll does, a datagram at a time.
        for (int i = 0; i < 100 && client.Poll() == 0; ++i)
            platform::SleepMs(1);
    }
    BoardSearchEntry* list = nullptr;
    int count = 0;
    ASSERT_TRUE(client.GetList(&list, &count));
    ASSERT_EQ(count, kBoardSearchListMax);
    EXPECT_EQ(list[31].ipv4, testing::Loopback(33));
}

// Request is refused before Create, and Poll then reports nothing. With the startup failure switch
// set, Create fails and the client stays closed.
TEST_F(TcpSettingExchange, SocketsNotStartedOrNoReceiverRefuse) {
    EXPECT_FALSE(client.Request(boards.port())) << "no receiver yet";
    EXPECT_EQ(client.Poll(), 0);
    platform::SetSocketsStartupFailureForTesting(true);
    EXPECT_FALSE(client.Create());
    EXPECT_FALSE(client.IsOpen());
}

// ---- search thread ----

struct Found {
    std::mutex mutex;
    std::vector<std::pair<int, int>> boards;  // (ipv4, tcp port)
    std::string version;
    // May run on the search thread while the test thread reads, so every access takes the mutex.
    // Only the last board's version is kept.
    static int Callback(void* user, int ipv4, const BoardInfo* board, int tcpPort) {
        auto* self = static_cast<Found*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->boards.emplace_back(ipv4, tcpPort);
        self->version.assign(board->version, 3);
        return 0;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return boards.size();
    }
    // Polls up to 2500 times with 2 ms sleeps and reports whether n boards were seen.
    bool WaitCount(size_t n) {
        for (int i = 0; i < 2500 && Count() < n; ++i)
            platform::SleepMs(2);
        return Count() >= n;
    }
};

bool WaitStopped(const BoardSearch& search) {
    for (int i = 0; i < 2500 && search.Running(); ++i)
        platform::SleepMs(2);
    return !search.Running();
}

class SearchThread : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(&clock); }
    void TearDown() override {
        search.Stop();
        platform::SetClockForTesting(nullptr);
        platform::SetSocketsStartupFailureForTesting(false);
    }
    platform::ManualClock clock{1000};
    BoardSearch search;
    LoopbackBoards boards;
    Found found;
};

// A time-out of 0 disables it, so advancing a day leaves the search running. Stop waits for the
// thread: a reply from loopback 8 sent after it returns is never reported, and the count stays 1.
TEST_F(SearchThread, ReportsBoardsAndRunsWithoutTimeOutUntilStopped) {
    ASSERT_TRUE(search.Start(&Found::Callback, &found, boards.port(), 0));
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    EXPECT_EQ(request, "\x02Z\x03");
    ASSERT_TRUE(LoopbackBoards::SendFrom(7, replyPort, LoopbackBoards::Framed("zo105EB11")));
    ASSERT_TRUE(found.WaitCount(1));
    EXPECT_EQ(found.boards[0], std::make_pair(static_cast<int>(testing::Loopback(7)), 60177));
    EXPECT_EQ(found.version, "105");

    clock.Advance(24ull * 3600 * 1000);  // a day later it still runs
    platform::SleepMs(20);
    EXPECT_TRUE(search.Running());

    search.Stop();
    EXPECT_FALSE(search.Running());
    // After Stop() returns no reply is reported any more.
    ASSERT_TRUE(LoopbackBoards::SendFrom(8, replyPort, LoopbackBoards::Framed("zo105EB11")));
    platform::SleepMs(20);
    EXPECT_EQ(found.Count(), 1u);
}

// The time-out is 1500 ms, and elapsed time is truncated to whole seconds before the comparison.
TEST_F(SearchThread, TimeOutCountsWholeSeconds) {
    ASSERT_TRUE(search.Start(&Found::Callback, &found, boards.port(), 1500));
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    // The thread notes its start time just after sending the request: wait until it has read
    // the clock twice more, so the time-out counts from before the clock moves.
    const std::uint64_t readsAfterRequest = clock.reads();
    for (int i = 0; i < 2500 && clock.reads() < readsAfterRequest + 2; ++i)
        platform::SleepMs(2);
    clock.Advance(1999);
    platform::SleepMs(20);
    EXPECT_TRUE(search.Running()) << "1999 ms round down to 1 s, below 1500 ms";
    // Now 2000 ms have passed, which counts as 2 s and reaches 1500 ms, so the thread ends by
    // itself.
    clock.Advance(1);
    EXPECT_TRUE(WaitStopped(search));
}

// A second Start stops the first search and opens a new socket with its own reply port. The send
// to the old port is not asserted, because that port may already be closed.
TEST_F(SearchThread, SecondStartReplacesTheRunningSearch) {
    Found other;
    LoopbackBoards otherBoards;
    ASSERT_TRUE(search.Start(&Found::Callback, &found, boards.port(), 0));
    std::string request;
    std::uint16_t firstReplyPort = 0, secondReplyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, firstReplyPort));
    ASSERT_TRUE(search.Start(&Found::Callback, &other, otherBoards.port(), 0));
    ASSERT_TRUE(otherBoards.WaitRequest(request, secondReplyPort));
    // The first search's socket is gone; a late reply to it reaches nobody.
    LoopbackBoards::SendFrom(5, firstReplyPort, LoopbackBoards::Framed("zo105EB11"));
    ASSERT_TRUE(LoopbackBoards::SendFrom(6, secondReplyPort, LoopbackBoards::Framed("zo2000001")));
    ASSERT_TRUE(other.WaitCount(1));
    // "zo2000001" has port digits "0001", so the port is 1.
    EXPECT_EQ(other.boards[0].second, 1);
    EXPECT_EQ(found.Count(), 0u);
}

// A dialog may stop the search from inside its callback: that must neither deadlock nor call
// back again, and a start from there is refused.
TEST_F(SearchThread, StopFromInsideTheCallback) {
    // The atomics are needed because the callback runs on the search thread while the test thread
    // reads them.
    struct Ctx {
        BoardSearch* search;
        std::atomic<int> calls{0};
        std::atomic<bool> restartRefused{false};
    } ctx{&search};
    auto callback = [](void* user, int, const BoardInfo*, int) {
        auto* c = static_cast<Ctx*>(user);
        c->calls.fetch_add(1);
        // A Start from inside the callback must return false, so the refusal is stored negated.
        c->restartRefused = !c->search->Start(&Found::Callback, nullptr, 1, 0);
        c->search->Stop();
        return 0;
    };
    ASSERT_TRUE(search.Start(callback, &ctx, boards.port(), 0));
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    // Two replies in one datagram: the second arrives after the stop and is not reported.
    ASSERT_TRUE(LoopbackBoards::SendFrom(
        7, replyPort, LoopbackBoards::Framed("zo105EB11") + LoopbackBoards::Framed("zo105EB12")));
    // The thread ends after the in-callback Stop. Exactly one call shows that the second reply in
    // the same datagram was dropped.
    EXPECT_TRUE(WaitStopped(search));
    EXPECT_EQ(ctx.calls.load(), 1);
    EXPECT_TRUE(ctx.restartRefused.load());
}

// A null callback is refused. With socket startup failing, even a valid callback is refused, and
// neither attempt leaves a search running.
TEST_F(SearchThread, RefusedWithoutSocketsOrCallback) {
    EXPECT_FALSE(search.Start(nullptr, &found, boards.port(), 0));
    platform::SetSocketsStartupFailureForTesting(true);
    EXPECT_FALSE(search.Start(&Found::Callback, &found, boards.port(), 0));
    EXPECT_FALSE(search.Running());
}

}  // namespace
}  // namespace engine
