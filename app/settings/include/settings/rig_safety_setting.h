/// @file rig_safety_setting.h
/// @brief `RIG_SAFETY` of `Setting.ini`: the emergency-stop key and the park position of each
/// actuator. Files written by the Windows-era program have no such section; they load with the
/// defaults, and saving other sections keeps it where it exists.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "settings/ini_file_base.h"

namespace settings {

inline constexpr char16_t kRigSafetySection[] = u"RIG_SAFETY";
/// Controller axes that can have a park position (keys `PARK_1` .. `PARK_8`).
inline constexpr int kParkAxisCount = 8;
/// A park position that means "the axis's centre".
inline constexpr std::int32_t kParkAtCentre = -1;

struct RigSafetySetting {
    /// Virtual-key number of the emergency-stop hot key; 19 is Pause/Break, 0 = none.
    std::uint32_t stopKey = 19;
    /// Park position of controller axis k + 1, counts; kParkAtCentre = its centre.
    std::array<std::int32_t, kParkAxisCount> park = {kParkAtCentre, kParkAtCentre, kParkAtCentre,
                                                     kParkAtCentre, kParkAtCentre, kParkAtCentre,
                                                     kParkAtCentre, kParkAtCentre};
};

class CIniFileRigSafety : public CIniFileBase {
  public:
    /// Sets the path to `Setting.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});
    /// Fills `out` with the defaults and reads every key; a missing key, and a value outside
    /// its range (STOP_KEY 0-254, PARK_n -1 or more), keeps its default. Returns 1 (0 only
    /// when `out` is missing).
    int Load(RigSafetySetting* out);
    /// Writes every key of the section in one replacement of the file; other sections stay.
    int Save(const RigSafetySetting& record);
};

}  // namespace settings
