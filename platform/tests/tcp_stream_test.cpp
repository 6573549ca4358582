// A TCP peer that accepts the connection and never reads: sends are bounded in time, and one
// that times out leaves the stream aborted instead of half a message behind.
#include "platform/tcp_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace platform {
namespace {

constexpr in_addr_t kLoopback = 0x7F000001;

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Pair {
    std::unique_ptr<TcpListener> listener;
    std::unique_ptr<TcpStream> client;
    std::unique_ptr<TcpStream> peer;
};

Pair Connected() {
    Pair p;
    p.listener = TcpListener::Listen(kLoopback, 0);
    if (!p.listener)
        return p;
    p.client = TcpStream::Connect(kLoopback, p.listener->port(), 2000);
    p.peer = p.listener->Accept(2000);
    return p;
}

TEST(TcpStream, SendToAPeerThatNeverReadsTimesOutAndAbortsTheStream) {
    Pair p = Connected();
    ASSERT_TRUE(p.client);
    ASSERT_TRUE(p.peer);
    constexpr int kTimeoutMs = 100;
    const std::vector<char> chunk(64 * 1024, 'x');
    // Loopback buffers hold a few megabytes at most; 4096 chunks are far beyond that.
    bool failed = false;
    long long failedAfterMs = 0;
    for (int i = 0; i < 4096 && !failed; ++i) {
        const auto start = Clock::now();
        failed = !p.client->SendAll(chunk.data(), chunk.size(), kTimeoutMs);
        const long long ms = MsSince(start);
        EXPECT_LT(ms, 10000) << "one send waits about its time-out, never indefinitely";
        if (failed)
            failedAfterMs = ms;
    }
    ASSERT_TRUE(failed) << "the peer never reads, so the buffers fill and a send times out";
    // Both clocks count whole milliseconds, so the measured wait may come out 1 ms short.
    EXPECT_GE(failedAfterMs, kTimeoutMs - 1) << "the full time-out was granted";
    EXPECT_TRUE(p.client->broken());

    // The next send must not continue the cut message: it fails at once without sending.
    const auto start = Clock::now();
    EXPECT_FALSE(
        p.client->SendAll("\x02"
                          "A\x03",
                          3));
    EXPECT_LT(MsSince(start), TcpStream::kSendTimeoutMs) << "no wait: the socket is closed";
    EXPECT_EQ(p.client->ReceiveNow(nullptr, 0), -1);
    EXPECT_EQ(p.client->OutputQueued(), 0);

    // The peer sees the connection end (a reset), after at most what was queued before it.
    std::vector<char> buf(256 * 1024);
    int n = 1;
    const auto readStart = Clock::now();
    while (n >= 0 && MsSince(readStart) < 10000) {
        n = p.peer->ReceiveNow(buf.data(), buf.size());
        if (n == 0)
            SleepMs(1);
    }
    EXPECT_EQ(n, -1) << "the peer learns that the connection is gone";
}

TEST(TcpStream, SendsThatFitAreNotHeldBack) {
    Pair p = Connected();
    ASSERT_TRUE(p.client);
    ASSERT_TRUE(p.peer);
    // A peer that reads later: a zero time-out still sends what the buffer takes at once.
    EXPECT_TRUE(p.client->SendAll("\x06", 1, 0));
    ASSERT_TRUE(
        p.client->SendAll("\x02"
                          "BC\x03",
                          4));
    EXPECT_FALSE(p.client->broken());
    std::string got;
    char buf[16];
    const auto start = Clock::now();
    while (got.size() < 5 && MsSince(start) < 5000) {
        const int n = p.peer->ReceiveNow(buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got,
              "\x06\x02"
              "BC\x03");
}

}  // namespace
}  // namespace platform
