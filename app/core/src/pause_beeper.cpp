#include "core/pause_beeper.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace core {

PauseBeeper::~PauseBeeper() {
    StopWorker();
}

void PauseBeeper::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    StopWorker();
    if (paused) {
        worker_ = std::thread([this] { PausedLoop(); });
    } else {
        // The resume tone also plays on the worker: the caller is the window's thread.
        worker_ = std::thread([this] { sink_.Play(kResumeHz, kToneMs); });
    }
}

void PauseBeeper::StopWorker() {
    stop_.store(true, std::memory_order_release);
    if (worker_.joinable())
        worker_.join();
    stop_.store(false, std::memory_order_release);
}

void PauseBeeper::PausedLoop() {
    platform::SetCurrentThreadName("pause-beeper");
    // The tone that confirms the pause, then the reminder loop, whose first tone follows at once.
    sink_.Play(kPauseHz, kToneMs);
    while (!stop_.load(std::memory_order_acquire)) {
        sink_.Play(kPauseHz, kToneMs);
        const uint64_t toneEnd = platform::NowMs();
        // Short sleeps so a resume is noticed within a millisecond or two.
        while (!stop_.load(std::memory_order_acquire) && platform::NowMs() - toneEnd < kPeriodMs)
            platform::SleepMs(1);
    }
}

}  // namespace core
