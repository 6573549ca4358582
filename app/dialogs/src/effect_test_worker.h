/// @file effect_test_worker.h
/// @brief The effect test's worker: repeats the effect command about once a millisecond until
/// it is stopped, the controls no longer name an actuator to vibrate, or a command is refused.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "actuator_form.h"

namespace dialogs {

class ActuatorMoves;

/// Owns at most one worker thread. The user-interface thread starts, updates and stops it; the
/// worker only reads the command handed to it and never touches a widget.
class EffectTestWorker final {
  public:
    /// Called on the worker thread when it ends by itself (no command); the owner posts it on.
    using EndedCallback = std::function<void()>;

    explicit EffectTestWorker(ActuatorMoves* moves) : moves_(moves) {}
    ~EffectTestWorker() { Stop(); }
    EffectTestWorker(const EffectTestWorker&) = delete;
    EffectTestWorker& operator=(const EffectTestWorker&) = delete;

    /// Starts a worker sending `command`. A worker still running is stopped and joined first, so
    /// a second start restarts the test with the controls as they are now. Without a command the
    /// worker ends at once and sends nothing.
    void Start(std::optional<ActuatorCommand> command, EndedCallback ended);
    /// The command of the next round (the controls changed); nothing ends the worker.
    void Update(std::optional<ActuatorCommand> command);
    /// Asks the worker to end and waits until it has; nothing is sent afterwards.
    void Stop();
    /// True while a worker thread exists (running or ended but not yet joined).
    bool Active() const { return thread_.joinable(); }
    /// Joins a worker that has ended by itself.
    void Reap();
    /// Commands sent since the worker was created (for tests).
    long long sent() const { return sent_.load(); }

  private:
    void Run(EndedCallback ended);

    ActuatorMoves* moves_;
    std::mutex mutex_;
    std::optional<ActuatorCommand> command_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

}  // namespace dialogs
