/// @file settings_store.h
/// @brief Where the addon registry reads and writes per-game records and user motions.
///
/// The registry keeps the records in memory; a store persists them (the INI files in the
/// per-user folder for the program, memory for tests).
#pragma once

#include <string_view>
#include <vector>

#include <ormcs/setting_data.h>

namespace core {

/// Persistence of per-game settings and user motions.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    /// Reads the game section `key` with `defaults` as fall-back for every missing key.
    virtual bool LoadGameSetting(std::u16string_view key, const tagSETTING_DATA& defaults,
                                 tagSETTING_DATA& out) = 0;
    /// Writes every key of the game section `key`.
    virtual bool SaveGameSetting(std::u16string_view key, const tagSETTING_DATA& record) = 0;
    /// Reads the user-motion list (sections 0, 1, ... up to the first gap, at most 100).
    virtual bool LoadUserMotions(std::vector<tagUSER_MOTION_DATA>& out) = 0;
    /// With `all`: rewrites every section from the list; else erases section `index` and
    /// writes entry `index` when it exists.
    virtual bool SaveUserMotion(int index, const std::vector<tagUSER_MOTION_DATA>& list,
                                bool all) = 0;
};

}  // namespace core
