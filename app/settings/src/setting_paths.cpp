/*
 * Builds a UTF-16 settings file path from a base folder, an optional subfolder and a file name.
 * Empty input and paths longer than kMaxIniPath are refused. The user variant creates the folder,
 * while the program variant only expects it to exist. Either variant can take a caller's folder in
 * place of the platform default.
 */
#include "settings/setting_paths.h"

#include "settings/ini_file_base.h"

#include <platform/paths.h>
#include <platform/text.h>

#include <system_error>

namespace settings {

int BuildIniPath(const std::filesystem::path& base, std::u16string_view subFolder,
                 std::u16string_view file, bool create, std::u16string& out) {
    // Cleared first, so every failure returns 0 with an empty out; out is filled only after all
    // checks pass.
    out.clear();
    if (base.empty() || file.empty())
        return 0;
    std::filesystem::path folder = base;
    if (!subFolder.empty())
        folder /= platform::Utf16ToUtf8(subFolder);
    std::u16string full = platform::Utf8ToUtf16((folder / platform::Utf16ToUtf8(file)).string());
    // The limit is counted in UTF-16 units after conversion, not in bytes of the UTF-8 path.
    if (full.size() > kMaxIniPath)
        return 0;
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // Checked separately because the create_directories error is ignored; a plain file already
        // at that name fails here.
        if (!std::filesystem::is_directory(folder, ec))
            return 0;
    }
    out = std::move(full);
    return 1;
}

int BuildUserSettingPath(std::u16string_view file, std::u16string& out,
                         const std::filesystem::path& folderOverride) {
    std::filesystem::path base =
        folderOverride.empty() ? platform::UserSettingsDir() : folderOverride;
    return BuildIniPath(base, u"", file, true, out);
}

int BuildProgramPath(std::u16string_view subFolder, std::u16string_view file, std::u16string& out,
                     const std::filesystem::path& folderOverride) {
    std::filesystem::path base = folderOverride.empty() ? platform::ProgramDir() : folderOverride;
    return BuildIniPath(base, subFolder, file, false, out);
}

}  // namespace settings
