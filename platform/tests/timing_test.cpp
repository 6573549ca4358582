#include <pthread.h>
#include <sched.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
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
