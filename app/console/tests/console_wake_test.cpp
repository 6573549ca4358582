#include "console_wake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace console {
namespace {

TEST(WakePlanTest, WaitsWithoutATimeOutUnlessSomethingIsDueAtATime) {
    WakePlan plan;
    struct Case {
        const char* name;
        std::uint64_t now;
        std::optional<std::uint64_t> nextLine;
        bool queueWakes;
        int timeout;
    } cases[] = {
        {"nothing due", 1000, std::nullopt, true, -1},
        {"a folded line later", 1000, 1500, true, 500},
        {"a folded line overdue", 1000, 900, true, 0},
        {"no wake descriptor: look at the queue on a timer", 1000, std::nullopt, false, 20},
        {"no wake descriptor, a line sooner", 1000, 1005, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(plan.WatchQueue(c.now));
        EXPECT_TRUE(plan.TakeQueue(c.now));
        EXPECT_EQ(plan.TimeoutMs(c.now, c.nextLine, c.queueWakes), c.timeout);
    }
}

TEST(WakePlanTest, TheQueueRestsAfterMessagesWereTaken) {
    WakePlan plan;
    plan.Took(0, 1000);
    EXPECT_TRUE(plan.TakeQueue(1000)) << "an empty look does not rest the queue";
    plan.Took(3, 1000);
    EXPECT_FALSE(plan.TakeQueue(1000));
    EXPECT_FALSE(plan.TakeQueue(1000 + WakePlan::kQueueRestMs - 1));
    EXPECT_TRUE(plan.TakeQueue(1000 + WakePlan::kQueueRestMs));
    // Messages so far came as one burst: the queue is still watched, and the rest's end is no
    // reason to wake.
    EXPECT_TRUE(plan.WatchQueue(1000));
    EXPECT_EQ(plan.TimeoutMs(1000, std::nullopt, true), -1);
    EXPECT_EQ(plan.TimeoutMs(1000, 1030, true), 30);
    // More messages during the rest: they wait for its end, and the loop wakes then.
    plan.QueueWoke(1010);
    EXPECT_FALSE(plan.WatchQueue(1010));
    EXPECT_FALSE(plan.TakeQueue(1010));
    EXPECT_EQ(plan.TimeoutMs(1010, std::nullopt, true), 90) << "wakes when the rest ends";
    EXPECT_EQ(plan.TimeoutMs(1040, std::nullopt, true), 60);
    EXPECT_EQ(plan.TimeoutMs(1040, 1050, true), 10) << "a folded line well before that";
    EXPECT_EQ(plan.TimeoutMs(1040, 1095, true), 60) << "a line just before: at the rest's end";
    EXPECT_EQ(plan.TimeoutMs(1040, 1108, true), 68) << "a line just after: the rest waits for it";
    EXPECT_EQ(plan.TimeoutMs(1040, 1111, true), 60) << "a line later: its own wake-up";
    EXPECT_EQ(plan.TimeoutMs(1040, std::nullopt, false), 20) << "no descriptor: on a timer";
    // Taken at the rest's end with messages waiting: the stream goes on, the next rest too.
    plan.Took(4, 1100);
    EXPECT_FALSE(plan.WatchQueue(1100));
    EXPECT_EQ(plan.TimeoutMs(1100, std::nullopt, true), 100);
    // A rest that ends with nothing waiting: separate bursts again, watched through the rest.
    plan.Took(0, 1200);
    plan.Took(2, 1500);
    EXPECT_TRUE(plan.WatchQueue(1500));
    EXPECT_EQ(plan.TimeoutMs(1500, std::nullopt, true), -1);
    // A descriptor that wakes outside a rest changes nothing.
    plan.QueueWoke(1700);
    EXPECT_TRUE(plan.WatchQueue(1700));
}

// The console's loop as the plan drives it, against scripted message arrivals and folded
// lines: how often it wakes, how long a message waits, how late a line comes.
struct LoopRun {
    int wakeUps = 0;
    std::uint64_t longestMessageWait = 0;
    std::uint64_t latestLine = 0;
    size_t taken = 0;
};

LoopRun RunLoop(const std::vector<std::uint64_t>& arrivals, const std::vector<std::uint64_t>& lines,
                std::uint64_t untilMs) {
    WakePlan plan;
    LoopRun run;
    size_t nextLine = 0;
    std::uint64_t now = 0;
    for (;;) {
        const std::optional<std::uint64_t> due =
            nextLine < lines.size() ? std::optional<std::uint64_t>(lines[nextLine]) : std::nullopt;
        const int timeout = plan.TimeoutMs(now, due, true);
        std::uint64_t wakeAt = timeout < 0 ? UINT64_MAX : now + static_cast<std::uint64_t>(timeout);
        bool queueReady = false;
        if (plan.WatchQueue(now) && run.taken < arrivals.size() &&
            std::max(arrivals[run.taken], now) <= wakeAt) {
            wakeAt = std::max(arrivals[run.taken], now);
            queueReady = true;
        }
        if (wakeAt == UINT64_MAX || wakeAt > untilMs)
            break;
        if (wakeAt > now)
            ++run.wakeUps;  // a wait that returns at once is no wake-up
        now = wakeAt;
        if (queueReady)
            plan.QueueWoke(now);
        while (nextLine < lines.size() && lines[nextLine] <= now)
            run.latestLine = std::max(run.latestLine, now - lines[nextLine++]);
        if (plan.TakeQueue(now)) {
            size_t count = 0;
            while (run.taken < arrivals.size() && arrivals[run.taken] <= now) {
                run.longestMessageWait =
                    std::max(run.longestMessageWait, now - arrivals[run.taken++]);
                ++count;
            }
            plan.Took(count, now);
        }
    }
    return run;
}

TEST(WakePlanTest, BurstsOnceASecondWakeOnlyForThemAndTheirLines) {
    // Waiting for a game: a search posts five messages once a second, and the row's folded
    // line falls due at a time of its own.
    std::vector<std::uint64_t> arrivals, lines;
    for (std::uint64_t s = 0; s < 10; ++s) {
        for (int i = 0; i < 5; ++i)
            arrivals.push_back(s * 1000 + 300);
        lines.push_back(s * 1000 + 700);
    }
    const LoopRun run = RunLoop(arrivals, lines, 10000);
    EXPECT_EQ(run.taken, arrivals.size());
    EXPECT_EQ(run.wakeUps, 20) << "a burst and a line each second, no wake-up at a rest's end";
    EXPECT_EQ(run.longestMessageWait, 0u);
    EXPECT_EQ(run.latestLine, 0u);
}

TEST(WakePlanTest, AStreamOfMessagesIsTakenOncePerRest) {
    // A game followed at 10 ms: three messages a tick, and a flapping row's line once a second
    // at times of its own.
    std::vector<std::uint64_t> arrivals, lines;
    for (std::uint64_t t = 5; t < 5000; t += 10) {
        for (int i = 0; i < 3; ++i)
            arrivals.push_back(t);
    }
    for (std::uint64_t s = 0; s < 5; ++s)
        lines.push_back(s * 1000 + 437);
    const LoopRun run = RunLoop(arrivals, lines, 6000);
    EXPECT_LE(run.wakeUps, 5 * 10 + 5 + 3) << "about ten a second, and the lines";
    EXPECT_LE(run.longestMessageWait, WakePlan::kQueueRestMs + WakePlan::kMergeMs);
    EXPECT_LE(run.latestLine, WakePlan::kMergeMs);
    EXPECT_EQ(run.taken, arrivals.size());
}

}  // namespace
}  // namespace console
