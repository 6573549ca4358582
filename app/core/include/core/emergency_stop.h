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

/// Shared by the front ends (which engage and release it from any thread: the keyboard hook's
/// thread, the event loop, a socket handler) and the run thread (which acts on it every pass).
/// Engaging only sets atomics, so it never waits for the run thread or a lock it holds.
class EmergencyStop {
  public:
    /// Told after every change, on the thread that made it: engaged or released, and who did it
    /// ("console", "hot key", "window", "local socket", ...).
    using Listener = std::function<void(bool engaged, std::string_view source)>;

    /// Engages the stop. True when it was not engaged before (a second stop changes nothing).
    bool Engage(std::string_view source);
    /// Parks the rig: a stop whose return ends at the park positions. While a stop is engaged
    /// it turns that stop into a park (the run sends the park positions once more). True when
    /// this changed anything.
    bool Park(std::string_view source);
    /// True while the engaged stop is a park.
    bool parking() const { return parking_.load(std::memory_order_acquire); }
    /// Releases the stop: the run follows telemetry again. True when it was engaged.
    bool Release(std::string_view source);
    /// Engages when released, releases when engaged. True when the stop is now engaged.
    bool Toggle(std::string_view source);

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
