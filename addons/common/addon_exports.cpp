// The exports every adapter answers from its description (addon_description.h), compiled into
// each addon library beside the adapter's own file.

#include "addon_description.h"
#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"

// Each of these getters hands the host the pointer or value held in the adapter's kAddon, so
// nothing is built per call.
ADDON_EXPORT const char16_t* GetSupportProcess() {
    return addon::kAddon.supportProcess;
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return addon::kAddon.description;
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return addon::kAddon.version;
}

// Taken from the interface header's constant rather than from the description, so it is the same
// in every adapter.
ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return addon::kAddon.name;
}

ADDON_EXPORT int GetUseGameSetting() {
    return addon::kAddon.useGameSetting;
}

// The executable name is ignored, and every executable gets the same motion mask.
ADDON_EXPORT int GetSupportMotion(const char16_t*) {
    return addon::kAddon.supportMotion;
}

// No adapter drives axes directly.
ADDON_EXPORT int GetDataAxis(AxisData*) {
    return 0;
}

// Returns 0 only for a null name; an executable with no entry still gets 1, with all four outputs
// left as the caller passed them.
ADDON_EXPORT int GetDefaultSettingData(const char16_t* exeName, BodySetting* body,
                                       ChairSetting* chair, BodyBaseSetting* base,
                                       GameSetting* game) {
    if (exeName == nullptr)
        return 0;
    // The first entry whose name matches wins.
    for (const addon::ExeDefaults& entry : addon::kAddon.defaults) {
        if (addon::ExeNameIs(exeName, entry.exe)) {
            addon::WriteFactorySettings(addon::kAddon.bodyRates, addon::kAddon.chairRates,
                                        entry.game, body, chair, base, game);
            break;
        }
    }
    return 1;
}

ADDON_EXPORT int ReportsVehicleName(const char16_t* exeName) {
    if (exeName == nullptr || addon::kAddon.reportsVehicleName == nullptr)
        return ORMCS_VEHICLE_NAME_NEVER;
    return addon::kAddon.reportsVehicleName(exeName);
}
