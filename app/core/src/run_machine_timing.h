/// @file run_machine_timing.h
/// @brief The run machine's timer slots and retry limits, shared by the files that make up
/// the machine (run_machine*.cpp). Not part of the core's interface.
#pragma once

namespace core::run_timing {

// Timer slots by purpose. A slot is numbered after the state that waits on it, so the state
// table in docs/core.md can name both with one number.
enum Slot : int {
    kSlotSerialOpen = 2,
    kSlotSearchWait = 3,
    kSlotTcpOpen = 6,
    kSlotAliveReply = 7,
    kSlotVersionReply = 11,
    kSlotGameSearch = 13,
    kSlotIdleAlive = 14,
    kSlotHome = 15,
    kSlotSampling = 16,
    kSlotRunAlive = 17,
    kSlotStoppedAlive = 19,
    kSlotEcatOpen = 20,
    kSlotEcatReply = 21,
    kSlotEcatSupervise = 22,
    kSlotEcatSearch = 23,
    kSlotEcatHome = 24,
    kSlotEcatSampling = 25,
    kSlotEcatServoOn = 26,
    kSlotMnetOpen = 28,
    kSlotMnetWindow = 29,
    kSlotMnetSearch = 31,
    kSlotMnetHome = 32,
    kSlotMnetSampling = 33,
    kSlotMnetSettle = 34,
    kSlotInternal = 37,
    kSlotViewLayout = 38,  // any state: the view's layout is compared once a second
};

constexpr int kWriteTimeoutMs = 10;
constexpr int kMaxAliveRequests = 4;
constexpr int kMaxVersionRequests = 5;
constexpr int kFailuresBeforePresenceCheck = 10;

}  // namespace core::run_timing
