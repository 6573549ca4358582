#include "effect_test_worker.h"

#include "actuator_moves.h"
#include "platform/thread.h"

namespace dialogs {

void EffectTestWorker::Start(std::optional<ActuatorCommand> command, EndedCallback ended) {
    Stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        command_ = command;
    }
    stop_ = false;
    ended_ = false;
    thread_ = std::thread([this, ended = std::move(ended)] { Run(ended); });
}

void EffectTestWorker::Update(std::optional<ActuatorCommand> command) {
    std::lock_guard<std::mutex> lock(mutex_);
    command_ = command;
}

void EffectTestWorker::Stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void EffectTestWorker::Reap() {
    if (ended_ && thread_.joinable())
        thread_.join();
}

void EffectTestWorker::Run(EndedCallback ended) {
    platform::SetCurrentThreadName("effect-test");
    while (!stop_) {
        std::optional<ActuatorCommand> command;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            command = command_;
        }
        if (!command)
            break;
        // A refused command (an emergency stop, the rig no longer the dialog's) ends the test:
        // it does not come back by itself when the stop is released.
        if (moves_ != nullptr && !moves_->Send(*command))
            break;
        ++sent_;
        platform::BeginTimerResolution(1);
        platform::SleepMs(1);
        platform::EndTimerResolution(1);
    }
    ended_ = true;
    if (!stop_ && ended)
        ended();
}

}  // namespace dialogs
