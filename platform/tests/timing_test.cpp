#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/deadline_sleeper.h"
#include "platform/thread.h"

namespace platform {
namespace {

TEST(Clock, TestClockReplacesSystemClockEverywhere) {
    ManualClock manual(1000);
    SetClockForTesting(&manual);
    EXPECT_EQ(NowMs(), 1000u);
    manual.Advance(25);
    uint64_t seen = 0;
    std::thread([&] { seen = NowMs(); }).join();
    EXPECT_EQ(seen, 1025u);
    manual.Set(7);
    EXPECT_EQ(NowMs(), 7u);
    SetClockForTesting(nullptr);

    uint64_t a = NowMs();
    SleepMs(3);
    uint64_t b = NowMs();
    EXPECT_GE(b, a + 3) << "SleepMs sleeps at least as long as asked";
}

TEST(DeadlineSleeper, SleepsToTheDeadlineAndNotBefore) {
    DeadlineSleeper sleeper;
    const uint64_t start = NowMs();
    EXPECT_FALSE(sleeper.SleepUntilMs(start - 1)) << "a deadline that passed returns at once";
    for (const uint64_t ahead : {1u, 5u, 20u}) {
        const uint64_t deadline = NowMs() + ahead;
        EXPECT_FALSE(sleeper.SleepUntilMs(deadline));
        EXPECT_GE(NowMs(), deadline);
    }
}

TEST(DeadlineSleeper, WakeEndsTheSleepFromAnotherThreadOrTheNextOne) {
    DeadlineSleeper sleeper;
    // Woken before sleeping: the next sleep ends at once, the one after does not.
    sleeper.Wake();
    EXPECT_TRUE(sleeper.SleepUntilMs(NowMs() + 60000));
    const uint64_t deadline = NowMs() + 3;
    EXPECT_FALSE(sleeper.SleepUntilMs(deadline));
    EXPECT_GE(NowMs(), deadline);

    std::atomic<bool> woke{false};
    std::thread t([&] { woke = sleeper.SleepUntilMs(NowMs() + 60000); });
    SleepMs(20);
    sleeper.Wake();
    t.join();  // a missed wake would hang here for a minute, failing on the time-out
    EXPECT_TRUE(woke.load());
}

TEST(DeadlineSleeper, DataOnTheGivenDescriptorEndsTheSleep) {
    DeadlineSleeper sleeper;
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    // Data written while the sleeper waits ends the sleep (not as a wake); a missed descriptor
    // would hang here for a minute.
    std::atomic<bool> woke{true};
    std::thread t([&] { woke = sleeper.SleepUntilMs(NowMs() + 60000, fds[0]); });
    SleepMs(20);
    const char byte = 1;
    ASSERT_EQ(::write(fds[1], &byte, 1), 1);
    t.join();
    EXPECT_FALSE(woke.load());
    // Data already there (the sleeper does not read it): the sleep ends at once, every time.
    EXPECT_FALSE(sleeper.SleepUntilMs(NowMs() + 60000, fds[0]));
    EXPECT_FALSE(sleeper.SleepUntilMs(NowMs() + 60000, fds[0]));
    // Without data the deadline still holds, and a wake still ends the sleep.
    char got = 0;
    ASSERT_EQ(::read(fds[0], &got, 1), 1);
    const uint64_t deadline = NowMs() + 3;
    EXPECT_FALSE(sleeper.SleepUntilMs(deadline, fds[0]));
    EXPECT_GE(NowMs(), deadline);
    sleeper.Wake();
    EXPECT_TRUE(sleeper.SleepUntilMs(NowMs() + 60000, fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(DeadlineSleeper, UnderATestClockSleepsBrieflyAndLetsTheCallerLookAgain) {
    ManualClock manual(1000);
    SetClockForTesting(&manual);
    DeadlineSleeper sleeper;
    // The test clock never reaches the deadline by itself: each call returns after a short
    // real wait, so a loop driven by a test can move the clock meanwhile.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sleeper.SleepUntilMs(5000));
    EXPECT_EQ(NowMs(), 1000u);
    SetClockForTesting(nullptr);
}

TEST(Thread, RealtimeRequestEitherTakesEffectOrReportsRefusal) {
    std::thread([] {
        bool granted = RequestRealtimePriority();
        int policy = -1;
        sched_param p{};
        ::pthread_getschedparam(::pthread_self(), &policy, &p);
        EXPECT_EQ(policy == SCHED_FIFO, granted);

        SetCurrentThreadName("rig-run-thread-long-name");
        char name[32] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        EXPECT_STREQ(name, "rig-run-thread-");
    }).join();
}

}  // namespace
}  // namespace platform
