/// @file stop_key.h
/// @brief The emergency-stop hot key: which of its key events are presses and what a press
/// does to the stop, and the line a front end shows about the key.
#pragma once

#include <cstdint>
#include <string>

namespace core {

/// What the stop key's event asks for.
enum class StopKeyAction {
    kNone,      ///< a repeat, a key-up, or a press that may not release yet
    kEngage,    ///< a press while the rig follows telemetry (or a test move holds it)
    kRelease,   ///< a new press on a plain stop, at least a second after it engaged
    kKeepRest,  ///< a press on a parked rig: it stays parked (only a resume releases a park)
};

/// The stop as the key sees it when a press arrives.
struct StopKeyContext {
    bool engaged = false;
    bool parking = false;
    bool testMove = false;
    std::uint64_t engagedAtUs = 0;  ///< MonotonicMicroseconds() of the engagement
};

/// Turns the stop key's key-down and key-up events into presses. A keyboard repeats a held
/// key as more key-downs (with or without a repeat mark, depending on the system), so a press
/// is only a key-down after a key-up. A release needs the key to go up after the stop engaged,
/// a new press, and a second since the engagement: a held key, or one pressed twice in a
/// hurry, keeps the stop engaged.
class StopKeyLatch {
  public:
    static constexpr std::uint64_t kReleaseQuietUs = 1000000;

    StopKeyAction OnKey(bool down, std::uint64_t nowUs, const StopKeyContext& stop);

  private:
    bool down_ = false;
    bool sawUp_ = false;
    std::uint64_t lastUpUs_ = 0;
};

/// A readable name of virtual key `key` ("Pause/Break", "F12", "Scroll Lock", "key 254").
std::string VirtualKeyName(std::uint32_t key);

/// Whether the stop key works, and why not.
enum class StopKeyState {
    kWorks,       ///< the key is read from the keyboards, whichever program has the focus
    kTurnedOff,   ///< STOP_KEY=0
    kNoKeyboard,  ///< no keyboard could be read (missing devices or no permission)
    kNoSuchKey,   ///< STOP_KEY names a number no keyboard key sends
};

/// The line a front end shows beside its stop button: which key stops the rig, or why none
/// does and how to get one.
std::string StopKeyLine(StopKeyState state, std::uint32_t key);

/// The line beside the stop button for the stop's state: the stop key's line while released,
/// else what holds the rig and how to resume (the stop key only where it works).
struct StopLineState {
    bool engaged = false;
    bool parking = false;
    bool testMove = false;
    int testMoveAxis = 0;
    StopKeyState key = StopKeyState::kWorks;
    std::uint32_t stopKey = 0;
};
std::string StopLine(const StopLineState& state);

/// What a front end's stop controls show: the button resumes a stop or park (RESUME) or stops
/// (also during a test move, which it never resumes into); the tray item only stops.
struct StopControls {
    bool resumes = false;
    std::string button;  ///< "RESUME" or "EMERGENCY STOP"
    std::string tray;    ///< the tray item: the stop, or where to resume
    std::string line;    ///< StopLine
};
StopControls StopControlsOf(const StopLineState& state);

}  // namespace core
