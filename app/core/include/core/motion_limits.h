/// @file motion_limits.h
/// @brief The value ranges the settings dialogs allow, as checks for values that arrive from
/// outside (the remote-setting block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <ormcs/setting_data.h>

namespace core {

/// Which motion group a field belongs to.
enum MotionGroup : int {
    kMotionGroupBody = 0,
    kMotionGroupChair = 1,
    kMotionGroupBodyBase = 2,
};

/// The range one motion field may take, as the dialog lets a user choose it.
struct MotionFieldLimit {
    const char* name;    ///< INI key, e.g. "BODY_AMSD_SPEED"
    int group;           ///< MotionGroup
    std::size_t offset;  ///< byte offset inside the group's record
    bool isDouble;       ///< double field; else int32
    double lo, hi;       ///< integer range, or the slider range for doubles
    double factor;       ///< slider position = trunc(value x factor + round)
    double round;
};

/// The first field (in record order) that neither equals the value in use (when the groups in
/// use are given) nor lies in the dialog's range; nullptr when all pass.
const MotionFieldLimit* FirstMotionFieldOutOfRange(const BodySetting& body,
                                                   const ChairSetting& chair,
                                                   const BodyBaseSetting& base,
                                                   const BodySetting* bodyInUse = nullptr,
                                                   const ChairSetting* chairInUse = nullptr,
                                                   const BodyBaseSetting* baseInUse = nullptr);

/// The limit of the field at `offset` of group `group`; nullptr for an unchecked field.
const MotionFieldLimit* FindMotionFieldLimit(int group, std::size_t offset);

/// The range in the field's own unit, e.g. "1..250" or "0..50".
std::string DescribeRange(const MotionFieldLimit& limit);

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
