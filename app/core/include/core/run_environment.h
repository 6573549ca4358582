/// @file run_environment.h
/// @brief What a run needs from its owner besides the engine and the registry, and how it
/// reports its steps to that owner.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/actuator_view.h"
#include "core/emergency_stop.h"
#include "core/status_reasons.h"
#include "platform/message_registry.h"

namespace core {

class StatusLog;

/// Presses the Escape key for the running game (the driving-time limit).
class EscapeKeyPresser {
  public:
    virtual ~EscapeKeyPresser() = default;
    /// Key-down, a hold of about 500 ms, key-up.
    virtual void PressEscape() = 0;
};

/// Counts the messages the owner did not take (its queue was full, or it was already gone),
/// shared by everything that posts to that owner, so a front end that falls behind loses rows
/// visibly instead of silently.
class LostMessages {
  public:
    /// Counts one loss; true for the first, which the caller reports (later ones are counted).
    bool Count() { return count_.fetch_add(1, std::memory_order_relaxed) == 0; }
    std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> count_{0};
};

/// What a run needs from its owner besides the engine and the registry.
struct RunEnvironment {
    platform::TargetHandle owner = 0;  ///< status messages go here; 0 = none
    StatusReasons* reasons = nullptr;  ///< where reason texts of status rows go; may be null
    const std::atomic<int>* motionEnabled = nullptr;  ///< cleared while motion dialogs are open
    /// The emergency stop: while engaged no telemetry is followed, and the actuators are sent
    /// to their centres as soon as a link is open; may be null. The run engages it itself for
    /// a test move the user asked for.
    EmergencyStop* stop = nullptr;
    /// Park position of controller axis k + 1 in counts; negative = its centre. The rig goes
    /// there (after the return to centre) when parked, when the game quits and when the run
    /// ends.
    std::array<std::int32_t, 8> park = {-1, -1, -1, -1, -1, -1, -1, -1};
    /// The management-password check (slow; the run evaluates it once per found game).
    std::function<bool(std::u16string_view)> passwordCheck;
    EscapeKeyPresser* escape = nullptr;    ///< may be null: no key press
    LostMessages* lostMessages = nullptr;  ///< counts posts the owner refused; may be null
    /// One line of text about something the status rows cannot say (a failed save and why, a
    /// refused remote request); may be empty. Called from the run thread, never per tick.
    std::function<void(std::string_view)> notice;
    /// Actuator frames of one tick with the configured layout (0 = unknown): with the board's
    /// frame size and the line rate it tells whether a serial line can carry the ticks.
    int framesPerTick = 0;
    /// Where row changes are logged; may be null.
    StatusLog* statusLog = nullptr;
    /// `OM` of the actuator settings, named when the engine computes no frame for it.
    int actuatorType = 2;
    /// Where the run publishes what the actuators were last told (not owned; may be null),
    /// and the layout's fixed part of that view (strokes, centres, park positions).
    ActuatorViewChannel* view = nullptr;
    ActuatorViewSnapshot viewLayout{};
};

/// Posts the run's status messages to its owner (nothing when there is none). A message the
/// owner refuses is counted in `lost`, and the first loss is reported on standard error.
class StatusPoster {
  public:
    explicit StatusPoster(platform::TargetHandle owner, StatusReasons* reasons = nullptr,
                          LostMessages* lost = nullptr, StatusLog* log = nullptr)
        : owner_(owner), reasons_(reasons), lost_(lost), log_(log) {}
    /// False when the owner did not take the message.
    bool Post(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) const;
    /// The main status line.
    void Main(int mainState) const;
    /// One row of the status tab, with why it is in that state when that is known; the change
    /// also goes to the status log when there is one.
    void Step(int row, std::intptr_t state, std::string_view reason = {}) const;
    /// The version row from three version characters.
    void Version(const char v[3]) const;
    /// Messages posted so far (taken or not): tells a caller whether anything was posted
    /// since it last looked. The poster belongs to one thread.
    std::uint64_t posted() const { return posted_; }

  private:
    mutable std::uint64_t posted_ = 0;
    platform::TargetHandle owner_;
    StatusReasons* reasons_;
    LostMessages* lost_;
    StatusLog* log_;
};

}  // namespace core
