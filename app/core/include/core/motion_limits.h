/// @file motion_limits.h
/// @brief The value ranges the settings dialogs allow, as checks for values that arrive from
/// outside (the remote-setting block).
#pragma once

#include <cstdint>

#include <ormcs/setting_data.h>

namespace core {

/// True when every field of the three motion groups lies in the range the motion setting
/// dialog lets a user choose (modes, speeds 1..250, accelerations 1..3000, averaging 2..100,
/// rates 0..50.0, slide start 0..60.0 degrees, base values, effect flags 0/1), or, when the
/// groups in use are given, equals the value in use (factory values may lie outside the
/// sliders' ranges). Doubles are judged by the slider position the dialog would derive from
/// them; NaN and infinities fail.
bool MotionGroupsInDialogRange(const BodySetting& body, const ChairSetting& chair,
                               const BodyBaseSetting& base, const BodySetting* bodyInUse = nullptr,
                               const ChairSetting* chairInUse = nullptr,
                               const BodyBaseSetting* baseInUse = nullptr);

/// Largest driving-time limit the game setting dialog accepts, seconds.
inline constexpr std::uint32_t kMaxDrivingTimeS = 1000;

/// True when `GAME_D_TIME` lies in the dialog's range 0..1000.
constexpr bool DrivingTimeInDialogRange(std::uint32_t seconds) {
    return seconds <= kMaxDrivingTimeS;
}

}  // namespace core
