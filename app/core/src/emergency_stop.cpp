/*
 * Holds the emergency stop state as atomic flags (engaged, parking, test move) plus a generation
 * counter, and changes them only under one mutex. Engage, Park and BeginTestMove engage the stop,
 * and Release clears it. Each change bumps the generation or clears the flag, then Tell wakes the
 * waiter and informs the listener. RenewReturn bumps the generation while engaged without telling
 * the listener. RequestTestMove only records an axis request and wakes the waiter. IsStopKeyDown
 * tests a key message for the configured stop key being pressed.
 */
#include "core/emergency_stop.h"

#include <chrono>

namespace core {

// The steady clock keeps these stamps from jumping when the wall clock is changed.
std::uint64_t MonotonicMicroseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

bool EmergencyStop::Engage(std::string_view source) {
    const std::uint64_t now = MonotonicMicroseconds();
    std::lock_guard lock(change_);
    // An engaged stop or park is not engaged again and nothing is told; only a test move in
    // progress is ended by a stop.
    if (engaged_.load(std::memory_order_acquire) && !testMove_.load(std::memory_order_acquire))
        return false;
    engagedAtUs_.store(now, std::memory_order_release);
    parking_.store(false, std::memory_order_release);
    testMove_.store(false, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    engaged_.store(true, std::memory_order_release);
    Tell(true, source);
    return true;
}

bool EmergencyStop::Park(std::string_view source) {
    const std::uint64_t now = MonotonicMicroseconds();
    std::lock_guard lock(change_);
    // Only a park over a park is refused, so a plain stop or a test move is turned into a park.
    if (engaged_.load(std::memory_order_acquire) && parking_.load(std::memory_order_acquire) &&
        !testMove_.load(std::memory_order_acquire)) {
        return false;
    }
    engagedAtUs_.store(now, std::memory_order_release);
    parking_.store(true, std::memory_order_release);
    testMove_.store(false, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    engaged_.store(true, std::memory_order_release);
    // Told also over an engaged stop: the front ends show a park differently.
    Tell(true, source);
    return true;
}

bool EmergencyStop::Release(std::string_view source) {
    std::lock_guard lock(change_);
    if (!engaged_.load(std::memory_order_acquire))
        return false;
    // Parking and the generation are left as they are; only the next Engage, Park or BeginTestMove
    // resets them.
    engaged_.store(false, std::memory_order_release);
    testMove_.store(false, std::memory_order_release);
    Tell(false, source);
    return true;
}

bool EmergencyStop::Toggle(std::string_view source) {
    // The flags are read without the lock, and the result is true when the rig ends up or stays
    // stopped, false when the stop is released.
    if (engaged() && parking() && !testMove())
        return true;  // a stop pressed on a parked rig keeps it parked
    if (engaged() && !testMove()) {
        Release(source);
        return false;
    }
    // Reached with nothing engaged or during a test move; Engage ends a test move.
    Engage(source);
    return true;
}

// No listener call and no flag change, so the front ends see nothing; only the generation moves so
// that waiters see the return again.
void EmergencyStop::RenewReturn() {
    {
        std::lock_guard lock(change_);
        if (!engaged_.load(std::memory_order_acquire))
            return;
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    if (wake_)
        wake_();
}

bool EmergencyStop::RequestTestMove(int axis, std::string_view) {
    // Axes count from 1, so 0 or anything above kTestMoveAxes is refused without a wake.
    if (axis < 1 || axis > kTestMoveAxes)
        return false;
    {
        std::lock_guard lock(change_);
        testMoveAxis_.store(axis, std::memory_order_release);
        // The request counter changes even when the same axis is asked for twice in a row.
        testMoveRequests_.fetch_add(1, std::memory_order_acq_rel);
    }
    if (wake_)
        wake_();
    return true;
}

std::uint32_t EmergencyStop::BeginTestMove(std::string_view source) {
    const std::uint64_t now = MonotonicMicroseconds();
    std::lock_guard lock(change_);
    const bool wasEngaged = engaged_.load(std::memory_order_acquire);
    // Waiting for a game, the rig rests at its park positions; a stop or park keeps its rest.
    if (!wasEngaged)
        parking_.store(true, std::memory_order_release);
    engagedAtUs_.store(now, std::memory_order_release);
    testMove_.store(true, std::memory_order_release);
    // fetch_add returns the old value, so for example 7 becomes 8 and 8 is returned, matching what
    // generation() now reads.
    const std::uint32_t generation = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    engaged_.store(true, std::memory_order_release);
    // Told also when a stop was engaged already: the front ends show the move differently.
    Tell(true, source);
    return generation;
}

void EmergencyStop::Tell(bool engaged, std::string_view source) {
    if (wake_)
        wake_();
    if (listener_)
        listener_(engaged, source);
}

bool IsStopKeyDown(std::uint32_t stopKey, std::uintptr_t wparam, std::intptr_t lparam) {
    // A set 128 bit in lparam marks a key release, and a stopKey of 0 never matches.
    constexpr std::intptr_t kKeyUpFlag = 128;
    return stopKey != 0 && wparam == stopKey && (lparam & kKeyUpFlag) == 0;
}

}  // namespace core
