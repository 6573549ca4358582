#pragma once

#include "settings/ini_file_base.h"

#include <ormcs/setting_data.h>

#include <cstddef>
#include <filesystem>

namespace settings {

template <class Group>
struct MotionKey;

/// Reads and writes the four motion groups of a section (`BODY_*`, `CHAIR_*`, `BODYBASE_*`,
/// `SHIFTSHOCK_*`). Loading reads every key of a group in table order; a missing or unreadable
/// integer or double takes the value of the defaults group. Saving writes every key and stops
/// at the first failed write (0); inside a WriteBatch nothing reaches the file until Commit().
class CIniFileMotion : public CIniFileBase {
  public:
    int LoadBody(const char16_t* section, BodySetting* out, const BodySetting* defaults);
    int LoadChair(const char16_t* section, ChairSetting* out, const ChairSetting* defaults);
    int LoadBodyBase(const char16_t* section, BodyBaseSetting* out,
                     const BodyBaseSetting* defaults);
    /// Shift shock has fixed fall-backs instead of a defaults group: `SHIFTSHOCK_VALID` 0 (any
    /// nonzero value reads as 1), rates 1.0, timers 0.
    int LoadShiftShock(const char16_t* section, ShiftShockSetting* out);

    int SaveBody(const char16_t* section, const BodySetting& group);
    int SaveChair(const char16_t* section, const ChairSetting& group);
    int SaveBodyBase(const char16_t* section, const BodyBaseSetting& group);
    int SaveShiftShock(const char16_t* section, const ShiftShockSetting& group);

  protected:
    /// Reads a double key (structure encoding), keeping `field` when missing or malformed.
    void ReadDoubleOr(const char16_t* section, const char16_t* key, double& field);
    int WriteDouble(const char16_t* section, const char16_t* key, double value);

  private:
    template <class Group, size_t N>
    void ReadKeys(const char16_t* section, const MotionKey<Group> (&keys)[N], Group& out);
    template <class Group, size_t N>
    int WriteKeys(const char16_t* section, const MotionKey<Group> (&keys)[N], const Group& group);
};

/// Per-game records in `Setting.ini`, one section per game key.
class CIniFileSetting : public CIniFileMotion {
  public:
    /// Sets the path to `Setting.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});

    /// Reads the `GAME_*` keys (strings fall back to the defaults' strings and are cut to 63
    /// characters) and the four groups, each missing key taking the value of `defaults`.
    /// Returns 1 unless an argument is missing. `out` may be the same object as `defaults`.
    int Load(const char16_t* section, tagSETTING_DATA* out, const tagSETTING_DATA* defaults);

    /// Writes every key of the record in one replacement of the file.
    int Save(const char16_t* section, const tagSETTING_DATA& record);
};

/// User motions in `UserMotion.ini`, sections "0" to "99".
class CIniFileSettingByVehicle : public CIniFileMotion {
  public:
    /// Sets the path to `UserMotion.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});

    /// Fails when the section does not exist. Otherwise reads `TITLE` (cut to 63 characters),
    /// `ID_PROCESS` and `ID_PROCESS_ALIAS` (cut to 259), `ID_IDENT` (cut to 63) and the four
    /// groups, missing keys taking the values of `defaults`.
    int Load(const char16_t* section, tagUSER_MOTION_DATA* out,
             const tagUSER_MOTION_DATA* defaults);

    /// Writes the same keys.
    int Save(const char16_t* section, const tagUSER_MOTION_DATA& entry);
};

}  // namespace settings
