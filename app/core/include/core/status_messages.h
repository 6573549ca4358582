/// @file status_messages.h
/// @brief Messages the run loop posts to its owner, and their values.
#pragma once

#include <cstdint>

#include "ormcs/ormcs_services.h"

namespace core {

/// Message numbers shared by the run loop, the library's hook and the front ends.
enum RigMessage : std::uint32_t {
    WM_RIG_MAIN_STATE = 0x8320,
    WM_RIG_TRAY = 0x8321,
    WM_RIG_STEP_STATE = 0x8322,
    WM_RIG_SUPPORT_MOTION = 0x8323,
    WM_RIG_COM_SETTING = 0x8324,
    WM_RIG_RECONNECT = 0x8325,
    WM_RIG_ACTUATOR_SETTING = 0x8326,
    WM_RIG_MANAGEMENT = 0x8327,
    WM_RIG_FW_UPDATE = 0x8328,
    WM_RIG_SHOW = 0x8329,
    WM_RIG_VEHICLE = 0x832A,
    WM_RIG_PLUGIN_SETUP = 0x832B,
    /// The emergency stop was engaged (wParam 1) or released (wParam 0).
    WM_RIG_EMERGENCY_STOP = 0x832C,
    WM_RIG_HOOK_KEY = ORMCS_WM_RIG_HOOK_KEY,  ///< posted by the library's keyboard hook
};

/// Main status line (wParam of WM_RIG_MAIN_STATE).
enum MainState : int {
    kMainStopped = 1,
    kMainPreparing = 2,
    kMainConnecting = 3,
    kMainSearching = 4,
    kMainGameTitle = 5,
    kMainGameRunning = 6,
};

/// Rows of the status tab (wParam of WM_RIG_STEP_STATE, its low 8 bits: the bits above may
/// carry the ticket of a reason text, see StatusReasons).
enum StatusStep : int {
    kStepSettingRead = 0,
    kStepProcessStart = 1,
    kStepPortOpen = 2,
    kStepConnect = 3,
    kStepVersion = 4,
    kStepSearch = 5,
    kStepSupport = 6,
    kStepInitAddon = 7,
    kStepDataRead = 8,
    kStepMotionSet = 9,
    kStepDataSend = 10,
    kStepCount = 11,
};

/// Row states (lParam of WM_RIG_STEP_STATE).
enum StepState : int {
    kStateBlank = 0,
    kStateStarted = 1,
    kStateOk = 2,
    kStateFailed = 3,  ///< on row 5: still searching
    kStateSearching = 4,
    kStateSlaveMismatch = 5,
    kStateFieldBusOpen = 6,  ///< + number of slaves
};

/// lParam of a version row: three characters in bits 31-24, 23-16 and 15-8, '0' below.
constexpr std::intptr_t VersionState(char a, char b, char c) {
    return static_cast<std::intptr_t>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
        static_cast<std::uint32_t>('0'));
}

}  // namespace core
