/// @file gt_motion_settings.h
/// @brief The settings the GT motion library drives with: the user's communication and
/// actuator settings and a game section `gtlink` of `Setting.ini`, over factory motion values
/// of its own.
#pragma once

#include <filesystem>

#include <ormcs/records.h>

namespace gtmotion {

/// The section of `Setting.ini` that holds the GT consoles' motion settings (both profiles).
inline constexpr char16_t kGameSection[] = u"gtlink";

struct MotionSettings {
    ComSetting com{};
    ActuatorSetting actuator{};
    tagSETTING_DATA game{};
};

/// The factory motion values for GT consoles, used for every key the section lacks.
tagSETTING_DATA FactoryGameSetting();

/// Reads `Setting.ini` in `folder` (the per-user settings folder when empty). A missing file or
/// key gives the defaults; the file is parsed by the same code the control program uses.
MotionSettings LoadMotionSettings(const std::filesystem::path& folder = {});

}  // namespace gtmotion
