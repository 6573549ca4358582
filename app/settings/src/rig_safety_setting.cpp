/*
 * Reads and writes the rig-safety section of the user settings file: the emergency-stop key and
 * one park value per axis, under keys PARK_1 upward. Load starts from a default-constructed record
 * and replaces a field only when the stored value is in range. Save writes every key inside a
 * single WriteBatch.
 */
#include "settings/rig_safety_setting.h"

#include <string>

#include "settings/setting_paths.h"

namespace settings {
namespace {

std::u16string ParkKey(int axis) {
    std::u16string key = u"PARK_";
    // The axis number becomes a single character, so only axes 0 to 9 produce a digit.
    key += static_cast<char16_t>(u'0' + axis);
    return key;
}

}  // namespace

int CIniFileRigSafety::BuildPath(const std::filesystem::path& folder) {
    std::u16string path;
    if (!BuildUserSettingPath(kSettingFileName, path, folder))
        return 0;
    return SetPath(std::u16string_view(path));
}

int CIniFileRigSafety::Load(RigSafetySetting* out) {
    if (out == nullptr)
        return 0;
    *out = RigSafetySetting{};
    int v = 0;
    // A value below 0 or above 254 leaves the default key in place.
    if (ReadInt(kRigSafetySection, u"STOP_KEY", static_cast<int>(out->stopKey), &v) && v >= 0 &&
        v <= 254)
        out->stopKey = static_cast<std::uint32_t>(v);
    for (int k = 0; k < kParkAxisCount; ++k) {
        // The read default is kParkAtCentre itself; stored values below it are ignored.
        if (ReadInt(kRigSafetySection, ParkKey(k + 1).c_str(), kParkAtCentre, &v) &&
            v >= kParkAtCentre)
            out->park[static_cast<std::size_t>(k)] = v;
    }
    return 1;
}

int CIniFileRigSafety::Save(const RigSafetySetting& record) {
    WriteBatch batch(*this);
    int ok = WriteInt(kRigSafetySection, u"STOP_KEY", static_cast<int>(record.stopKey));
    for (int k = 0; k < kParkAxisCount; ++k)
        ok &= WriteInt(kRigSafetySection, ParkKey(k + 1).c_str(),
                       record.park[static_cast<std::size_t>(k)]);
    // Returns 1 only when the batch commits and every WriteInt succeeded, since each result is
    // folded into ok.
    return batch.Commit() && ok ? 1 : 0;
}

}  // namespace settings
