// The pause tones counted on the test clock: the worker's waits read the injected clock, so the
// test moves time and only waits (in real time, generously) for the worker to react.
#include "core/pause_beeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace {

using Tone = std::pair<unsigned, unsigned>;

class RecordingSink final : public core::ToneSink {
  public:
    void Play(unsigned hz, unsigned ms) override {
        std::lock_guard lock(mutex_);
        tones_.emplace_back(hz, ms);
    }
    std::vector<Tone> tones() const {
        std::lock_guard lock(mutex_);
        return tones_;
    }
    size_t count() const { return tones().size(); }

  private:
    mutable std::mutex mutex_;
    std::vector<Tone> tones_;
};

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PauseBeeperTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(&clock_); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }

    // Returns once the worker has read the clock again after its last tone, i.e. it is in
    // its wait and measures from a tone end it already took.
    void WaitUntilWaiting() {
        const uint64_t reads = clock_.reads();
        ASSERT_TRUE(WaitFor([&] { return clock_.reads() >= reads + 2; }));
    }

    platform::ManualClock clock_{1000};
    RecordingSink sink_;
};

TEST_F(PauseBeeperTest, PauseTonesThenOneEveryFiveSecondsFromTheToneEnd) {
    core::PauseBeeper beeper(sink_);
    beeper.SetPaused(true);
    ASSERT_TRUE(WaitFor([&] { return sink_.count() == 2; }));
    WaitUntilWaiting();

    clock_.Advance(4999);
    WaitUntilWaiting();
    EXPECT_EQ(sink_.count(), 2u);

    clock_.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return sink_.count() == 3; }));
    WaitUntilWaiting();
    clock_.Advance(5000);
    ASSERT_TRUE(WaitFor([&] { return sink_.count() == 4; }));

    for (const Tone& t : sink_.tones())
        EXPECT_EQ(t, Tone(587, 200));
}

TEST_F(PauseBeeperTest, ResumeStopsTheRemindersAndPlaysTheResumeTone) {
    core::PauseBeeper beeper(sink_);
    beeper.SetPaused(true);
    ASSERT_TRUE(WaitFor([&] { return sink_.count() == 2; }));
    WaitUntilWaiting();

    beeper.SetPaused(false);
    ASSERT_TRUE(WaitFor([&] { return sink_.count() == 3; }));
    EXPECT_EQ(sink_.tones().back(), Tone(987, 200));

    // No reminder follows, however much time passes.
    clock_.Advance(60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink_.count(), 3u);
}

TEST_F(PauseBeeperTest, RepeatedStateChangesNothingAndEndingWhilePausedStopsTheWorker) {
    {
        core::PauseBeeper beeper(sink_);
        beeper.SetPaused(false);  // not paused yet: no resume tone
        beeper.SetPaused(true);
        ASSERT_TRUE(WaitFor([&] { return sink_.count() == 2; }));
        WaitUntilWaiting();
        beeper.SetPaused(true);  // already paused: no new loop, no extra tones
        WaitUntilWaiting();
        EXPECT_EQ(sink_.count(), 2u);
    }  // destroyed while paused: the worker ends without a resume tone
    EXPECT_EQ(sink_.count(), 2u);
}

}  // namespace
