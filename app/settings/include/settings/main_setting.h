#pragma once

#include "settings/ini_file_base.h"

#include <cstdint>
#include <filesystem>

namespace settings {

/// UTF-16 characters of a program file name in `MainSetting`, terminator included.
inline constexpr int kProgramNameChars = 260;

/// The `MAIN_SETTING` section of `Setting.ini`.
struct MainSetting {
    std::int32_t USE_USERMOTION;  ///< use vehicle-specific user motions (0/1)
    std::int32_t USE_LOG;         ///< write the log file (0/1)
    std::int32_t DEBUG;           ///< debug mode (0/1)
    /// File name, in the program folder, of the plug-in installer.
    char16_t PLUGSETUPEXE[kProgramNameChars];
    /// File name, in the program folder, of the firmware updater.
    char16_t FWUPEXE[kProgramNameChars];
};

/// Section name of the main settings.
inline constexpr char16_t kMainSettingSection[] = u"MAIN_SETTING";
/// Default plug-in installer and firmware updater names (the programs as built here).
inline constexpr char16_t kDefaultPlugSetupExe[] = u"plugsetup";
inline constexpr char16_t kDefaultFwUpExe[] = u"fwflash0";

/// The record with its defaults: no user motions, no log, no debug, the default program names.
MainSetting DefaultMainSetting();

/// `MAIN_SETTING` of `Setting.ini`.
class CIniFileMainSetting : public CIniFileBase {
  public:
    /// Sets the path to `Setting.ini` in the per-user folder (or in `folder` when given).
    int BuildPath(const std::filesystem::path& folder = {});

    /// Fills `out` with the defaults, then reads the five keys. The three integers read as 1
    /// when present and nonzero. Returns 1 (0 only when `out` is missing).
    int Load(MainSetting* out);

    /// Writes `USE_USERMOTION` only; the other keys are set by editing the file.
    int SaveUseUserMotion(std::int32_t useUserMotion);
};

}  // namespace settings
