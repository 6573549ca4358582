/// @file emergency_stop.h
/// @brief The emergency stop every front end reaches with one action: the run stops following
/// telemetry, sends every actuator to its centre with the slow return motion and holds there
/// until the user resumes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

/// Controller axes a test move can sweep (axis numbers 1..8).
inline constexpr int kTestMoveAxes = 8;

/// Shared by the front ends (which engage and release it from any thread: the keyboard hook's
/// thread, the event loop, a socket handler) and the run thread (which acts on it every pass).
/// Engaging only sets atomics, so it never waits for the run thread or a lock it holds.
class EmergencyStop {
  public:
    /// Told after every change, on the thread that made it: engaged or released, and who did it
    /// ("console", "hot key", "window", "local socket", ...).
    using Listener = std::function<void(bool engaged, std::string_view source)>;

    /// Engages the stop. True when it was not engaged before (a second stop changes nothing),
    /// or when the engaged stop was a test move: that ends the move, and the run sends every
    /// actuator to its centre.
    bool Engage(std::string_view source);
    /// Parks the rig: a stop whose return ends at the park positions. While a stop is engaged
    /// it turns that stop into a park (the run sends the park positions once more; a test move
    /// ends). True when this changed anything.
    bool Park(std::string_view source);
    /// True while the engaged stop is a park.
    bool parking() const { return parking_.load(std::memory_order_acquire); }
    /// Releases the stop: the run follows telemetry again. True when it was engaged.
    bool Release(std::string_view source);
    /// The stop action of a front end that has one key for stop and resume: engages when
    /// released or while a test move holds the rig, releases a plain stop. A park stays: the
    /// rig stays where it is, only Release ends a park. True when the stop is now engaged.
    bool Toggle(std::string_view source);
    /// Has the run send the engaged stop's return once more (a command of another sender may
    /// have reached the actuators after it). Nothing when the stop is not engaged.
    void RenewReturn();

    /// Asks the run for a test move of controller axis `axis` (1..8): from where the axis rests
    /// slowly to the low end of its stroke, to the high end and back, then hold. The run thread
    /// decides: it carries the move out while it follows no telemetry (stopped, parked or
    /// waiting for a game) and refuses it otherwise. False for an axis out of range.
    bool RequestTestMove(int axis, std::string_view source);
    /// Counts the test-move requests; the run takes the latest one it has not seen.
    std::uint32_t testMoveRequests() const {
        return testMoveRequests_.load(std::memory_order_acquire);
    }
    /// Axis of the latest request.
    int testMoveAxis() const { return testMoveAxis_.load(std::memory_order_acquire); }
    /// The run thread, when it starts a requested move: engages the stop as a test move (the
    /// rest it keeps is the one the rig had: the park positions, unless a plain stop held it at
    /// the centres). Returns the new generation; the move belongs to it.
    std::uint32_t BeginTestMove(std::string_view source);
    /// True while the engaged stop is a test move (moving or, once done, holding).
    bool testMove() const { return testMove_.load(std::memory_order_acquire); }

    bool engaged() const { return engaged_.load(std::memory_order_acquire); }
    /// Counts engagements: the run thread returns the actuators once per engagement and link.
    std::uint32_t generation() const { return generation_.load(std::memory_order_acquire); }
    /// Monotonic time of the last engagement, microseconds (for latency measurements).
    std::uint64_t engagedAtUs() const { return engagedAtUs_.load(std::memory_order_acquire); }

    /// Sets the listener (before other threads use the stop).
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    /// Sets what wakes the run thread after every change (before other threads use the stop):
    /// a sleeping run loop must not wait for its next timed decision to act on the stop.
    void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }

  private:
    void Tell(bool engaged, std::string_view source);

    std::atomic<bool> engaged_{false};
    std::atomic<bool> parking_{false};
    std::atomic<bool> testMove_{false};
    std::atomic<std::uint32_t> testMoveRequests_{0};
    std::atomic<int> testMoveAxis_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint64_t> engagedAtUs_{0};
    std::mutex change_;  // engage and release one at a time; never taken by the run thread
    Listener listener_;
    std::function<void()> wake_;
};

/// The clock of engagedAtUs(): monotonic microseconds.
std::uint64_t MonotonicMicroseconds();

/// Virtual-key number of Pause/Break, the default emergency-stop hot key.
inline constexpr std::uint32_t kDefaultStopKey = 0x13;

/// True for the key-down event of `stopKey` as the keyboard hook posts it (virtual key in
/// wParam, flags in lParam; bit 7 of the flags marks a key-up).
bool IsStopKeyDown(std::uint32_t stopKey, std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace core
