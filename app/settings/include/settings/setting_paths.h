#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

/// File name of the main settings file (main, communication, actuator and per-game sections).
inline constexpr char16_t kSettingFileName[] = u"Setting.ini";
/// File name of the user-motion file.
inline constexpr char16_t kUserMotionFileName[] = u"UserMotion.ini";
/// Sub-folder of the program folder that holds the language file, and its name.
inline constexpr char16_t kLanguageFolderName[] = u"Language";
inline constexpr char16_t kLanguageFileName[] = u"Language.ini";

/// Builds `base` + `/` + `subFolder` (may be empty) + `/` + `file` into `out`. With `create`
/// the folders are created when missing. Fails (0, `out` cleared) when `base` is empty, the
/// result is longer than kMaxIniPath UTF-16 units, or `create` could not make the folder.
int BuildIniPath(const std::filesystem::path& base, std::u16string_view subFolder,
                 std::u16string_view file, bool create, std::u16string& out);

/// Path of `file` in the per-user settings folder ($XDG_CONFIG_HOME/Norvak/ORMIX), created on
/// first use. When `folderOverride` is not empty it replaces the per-user folder (tests and
/// portable set-ups); it is created the same way.
int BuildUserSettingPath(std::u16string_view file, std::u16string& out,
                         const std::filesystem::path& folderOverride = {});

/// Path of `subFolder`/`file` in the folder of the running program; folders are not created.
/// `folderOverride` replaces the program folder when not empty.
int BuildProgramPath(std::u16string_view subFolder, std::u16string_view file, std::u16string& out,
                     const std::filesystem::path& folderOverride = {});

}  // namespace settings
