/// @file run_environment.h
/// @brief What a run needs from its owner besides the engine and the registry, and how it
/// reports its steps to that owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/status_reasons.h"
#include "platform/message_registry.h"

namespace core {

/// Presses the Escape key for the running game (the driving-time limit).
class EscapeKeyPresser {
  public:
    virtual ~EscapeKeyPresser() = default;
    /// Key-down, a hold of about 500 ms, key-up.
    virtual void PressEscape() = 0;
};

/// What a run needs from its owner besides the engine and the registry.
struct RunEnvironment {
    platform::TargetHandle owner = 0;  ///< status messages go here; 0 = none
    StatusReasons* reasons = nullptr;  ///< where reason texts of status rows go; may be null
    const std::atomic<int>* motionEnabled = nullptr;  ///< cleared while motion dialogs are open
    /// The management-password check (slow; the run evaluates it once per found game).
    std::function<bool(std::u16string_view)> passwordCheck;
    EscapeKeyPresser* escape = nullptr;  ///< may be null: no key press
};

/// Posts the run's status messages to its owner (nothing when there is none).
class StatusPoster {
  public:
    explicit StatusPoster(platform::TargetHandle owner, StatusReasons* reasons = nullptr)
        : owner_(owner), reasons_(reasons) {}
    void Post(std::uint32_t msg, std::uintptr_t w, std::intptr_t l) const;
    /// The main status line.
    void Main(int mainState) const;
    /// One row of the status tab, with why it is in that state when that is known.
    void Step(int row, std::intptr_t state, std::string_view reason = {}) const;
    /// The version row from three version characters.
    void Version(const char v[3]) const;

  private:
    platform::TargetHandle owner_;
    StatusReasons* reasons_;
};

}  // namespace core
