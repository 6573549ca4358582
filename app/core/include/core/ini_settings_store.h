/// @file ini_settings_store.h
/// @brief The settings store of the program: `Setting.ini` and `UserMotion.ini` in the settings
/// folder.
#pragma once

#include <filesystem>

#include "core/settings_store.h"

namespace core {

/// Per-game sections of `Setting.ini` and the user motions of `UserMotion.ini`. Each call
/// builds its INI object afresh, so no INI object is shared between threads.
class IniSettingsStore final : public SettingsStore {
  public:
    /// `folder` replaces the per-user settings folder when not empty.
    explicit IniSettingsStore(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

    bool LoadGameSetting(std::u16string_view key, const tagSETTING_DATA& defaults,
                         tagSETTING_DATA& out) override;
    bool SaveGameSetting(std::u16string_view key, const tagSETTING_DATA& record) override;
    bool LoadUserMotions(std::vector<tagUSER_MOTION_DATA>& out) override;
    bool SaveUserMotion(int index, const std::vector<tagUSER_MOTION_DATA>& list, bool all) override;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace core
