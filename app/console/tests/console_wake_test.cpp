#include "console_wake.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(plan.TimeoutMs(c.now, c.nextLine, c.queueWakes), c.timeout);
    }
}

TEST(WakePlanTest, TheQueueRestsAfterMessagesWereTaken) {
    WakePlan plan;
    plan.Took(0, 1000);
    EXPECT_TRUE(plan.WatchQueue(1000)) << "an empty look does not rest the queue";
    plan.Took(3, 1000);
    EXPECT_FALSE(plan.WatchQueue(1000));
    EXPECT_FALSE(plan.WatchQueue(1000 + WakePlan::kQueueRestMs - 1));
    EXPECT_TRUE(plan.WatchQueue(1000 + WakePlan::kQueueRestMs));
    EXPECT_EQ(plan.TimeoutMs(1000, std::nullopt, true), 100) << "wakes when the rest ends";
    EXPECT_EQ(plan.TimeoutMs(1040, std::nullopt, true), 60);
    EXPECT_EQ(plan.TimeoutMs(1000, 1030, true), 30) << "a folded line before that";
    EXPECT_EQ(plan.TimeoutMs(1100, std::nullopt, true), -1) << "rested: the queue wakes it again";
}

}  // namespace
}  // namespace console
