/*
 * Reads and writes game settings and user motion lists in the folder held in folder_, through the
 * settings library, whose result code 1 becomes true and any other code false.
 */
#include "core/ini_settings_store.h"

#include <string>

#include "settings/ini_file_motion.h"
#include "settings/user_motion_list.h"

namespace core {

bool IniSettingsStore::LoadGameSetting(std::u16string_view key, const tagSETTING_DATA& defaults,
                                       tagSETTING_DATA& out) {
    settings::CIniFileSetting file;
    // When no path can be built, false comes back before any read, so out keeps whatever it held.
    if (!file.BuildPath(folder_))
        return false;
    // Copied into a u16string so the library gets a null-terminated pointer, which a string_view
    // does not promise.
    const std::u16string section(key);
    return file.Load(section.c_str(), &out, &defaults) == 1;
}

bool IniSettingsStore::SaveGameSetting(std::u16string_view key, const tagSETTING_DATA& record) {
    settings::CIniFileSetting file;
    if (!file.BuildPath(folder_))
        return false;
    const std::u16string section(key);
    return file.Save(section.c_str(), record) == 1;
}

bool IniSettingsStore::LoadUserMotions(std::vector<tagUSER_MOTION_DATA>& out) {
    return settings::LoadUserMotions(out, folder_) == 1;
}

bool IniSettingsStore::SaveUserMotion(int index, const std::vector<tagUSER_MOTION_DATA>& list,
                                      bool all) {
    return settings::SaveUserMotion(list, index, all, folder_) == 1;
}

}  // namespace core
