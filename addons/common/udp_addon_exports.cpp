// The thirteen exports of a UDP telemetry adapter, the same for every UDP game: compiled into
// each UDP addon library beside the file that defines its addon::kUdpAddon.

#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"
#include "udp_adapter.h"
#include "udp_addon.h"

namespace {

// One socket per library, open from InitializeDLL to FinalizeDLL.
addon::CUDPServer gServer;

}  // namespace

ADDON_EXPORT const char16_t* GetSupportProcess() {
    return addon::kUdpAddon.supportProcess;
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return addon::kUdpAddon.description;
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return addon::kUdpAddon.version;
}

ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return addon::kUdpAddon.name;
}

// The game sends to our port whether or not we listen: nothing to check before opening it.
ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return 1;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA* setting) {
    if (setting == nullptr)
        return 0;
    if (addon::kUdpAddon.initialize != nullptr)
        addon::kUdpAddon.initialize();
    return addon::OpenGamePort(gServer, setting->game);
}

ADDON_EXPORT int FinalizeDLL() {
    gServer.close();
    return 1;
}

ADDON_EXPORT int GetUseGameSetting() {
    return addon::kUdpAddon.useGameSetting;
}

ADDON_EXPORT int GetSupportMotion(const char16_t*) {
    return 63;
}

ADDON_EXPORT int GetDataPhysics(const char16_t* exeName, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    return addon::kUdpAddon.receive(gServer, exeName, *data);
}

ADDON_EXPORT int GetDataAxis(AxisData*) {
    return 0;
}

ADDON_EXPORT int GetDefaultSettingData(const char16_t* exeName, BodySetting* body,
                                       ChairSetting* chair, BodyBaseSetting* base,
                                       GameSetting* game) {
    if (exeName == nullptr)
        return 0;
    for (const addon::ExeDefaults& entry : addon::kUdpAddon.defaults) {
        if (addon::ExeNameIs(exeName, entry.exe)) {
            addon::WriteFactorySettings(addon::kUdpAddon.bodyRates, addon::kCommonChairRates,
                                        entry.game, body, chair, base, game);
            break;
        }
    }
    return 1;
}
