#pragma once

#include "settings/ini_file_base.h"

#include <ormcs/actuator_setting.h>

#include <filesystem>

namespace settings {

/// Section names in `Setting.ini`.
inline constexpr char16_t kComSettingSection[] = u"COM_SETTING";
inline constexpr char16_t kActuatorSettingSection[] = u"ACTUATOR_SETTING";

/// The communication record before loading: serial, automatic baud rate, board search on,
/// 127.0.0.1:60177, board-search port 60177, EtherCAT adapter search and safe mode on,
/// Motionnet line 1, internal output off on port 56780 every 5 ms.
ComSetting DefaultComSetting();

/// The actuator record before loading: type 2, the factory geometry and slot tables.
ActuatorSetting DefaultActuatorSetting();

/// `COM_SETTING` of `Setting.ini`.
class CIniFileComSetting : public CIniFileBase {
  public:
    /// Sets the path to `Setting.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});

    /// Fills `out` with the defaults and reads every key; a missing key keeps its default.
    /// `PORT` keeps the low 8 bits; `INTERNALOUT_USE` reads as present and nonzero.
    /// Returns 1 (0 only when `out` is missing).
    int Load(ComSetting* out);

    /// Writes the keys the program owns, in one replacement of the file. `BOUDRATE`,
    /// `UDP_PORT` and the `INTERNALOUT_` keys are never written: they are set by editing.
    int Save(const ComSetting& record);
};

/// `ACTUATOR_SETTING` of `Setting.ini`.
class CIniFileActuatorSetting : public CIniFileBase {
  public:
    /// Sets the path to `Setting.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});

    /// Fills `out` with the defaults, then reads `OM`, the geometry families and the slot
    /// families in table order; a missing key keeps its default. Returns 1 (0 when `out` is
    /// missing).
    int Load(ActuatorSetting* out);

    /// Writes `OM` and every family as decimal integers, in one replacement of the file.
    int Save(const ActuatorSetting& record);
};

}  // namespace settings
