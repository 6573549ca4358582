/*
 * Builds, loads and saves the main-section record of the user settings file. DefaultMainSetting
 * sets only the two program names and leaves every other field zero. BuildPath must point the ini
 * object at the settings file before Load or SaveUseUserMotion can do anything useful. Load first
 * overwrites the caller's record with those defaults, then with whatever it can read.
 */
#include "settings/main_setting.h"

#include "settings/setting_paths.h"

#include <platform/text.h>

namespace settings {

MainSetting DefaultMainSetting() {
    MainSetting s{};
    platform::CopyToFixed(s.PLUGSETUPEXE, kDefaultPlugSetupExe);
    platform::CopyToFixed(s.FWUPEXE, kDefaultFwUpExe);
    return s;
}

int CIniFileMainSetting::BuildPath(const std::filesystem::path& folder) {
    std::u16string path;
    if (!BuildUserSettingPath(kSettingFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

int CIniFileMainSetting::Load(MainSetting* out) {
    if (out == nullptr)
        return 0;
    *out = DefaultMainSetting();
    // Each flag ends up as exactly 0 or 1. Any nonzero stored value reads as 1, and a missing key
    // or a failed read leaves 0.
    auto flag = [&](const char16_t* key, std::int32_t& field) {
        int v = 0;
        field = (ReadInt(kMainSettingSection, key, 0, &v) && v != 0) ? 1 : 0;
    };
    flag(u"USE_USERMOTION", out->USE_USERMOTION);
    flag(u"USE_LOG", out->USE_LOG);
    flag(u"DEBUG", out->DEBUG);
    ReadString(kMainSettingSection, u"PLUGSETUPEXE", kDefaultPlugSetupExe, out->PLUGSETUPEXE,
               kProgramNameChars);
    // An empty result would leave no program name, so it falls back to the default just as a
    // missing key does.
    if (out->PLUGSETUPEXE[0] == 0)
        platform::CopyToFixed(out->PLUGSETUPEXE, kDefaultPlugSetupExe);
    ReadString(kMainSettingSection, u"FWUPEXE", kDefaultFwUpExe, out->FWUPEXE, kProgramNameChars);
    if (out->FWUPEXE[0] == 0)
        platform::CopyToFixed(out->FWUPEXE, kDefaultFwUpExe);
    return 1;
}

int CIniFileMainSetting::SaveUseUserMotion(std::int32_t useUserMotion) {
    return WriteInt(kMainSettingSection, u"USE_USERMOTION", useUserMotion);
}

}  // namespace settings
