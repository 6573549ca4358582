// addon_kartkraft: KartKraft over UDP (one FlatBuffers frame per datagram).

#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"
#include "kartkraft_decoder.h"
#include "sample_rules.h"
#include "udp_adapter.h"

namespace {

addon::CUDPServer gServer;

}  // namespace

ADDON_EXPORT const char16_t* GetSupportProcess() {
    return u"project_k.exe/KartKraft;";
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return u"KartKraft(UDP)";
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return u"8.0.0.0";
}

ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return u"KartKraft";
}

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return 1;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA* setting) {
    if (setting == nullptr)
        return 0;
    return addon::OpenGamePort(gServer, setting->game);
}

ADDON_EXPORT int FinalizeDLL() {
    gServer.close();
    return 1;
}

ADDON_EXPORT int GetUseGameSetting() {
    return ORMCS_USE_GAME_PORT | ORMCS_USE_GAME_BUFF_SIZE | ORMCS_USE_GAME_SAMPLING;
}

ADDON_EXPORT int GetSupportMotion(const char16_t*) {
    return 63;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    // One frame per poll; FlatBuffers reads it in place, which the aligned buffer allows.
    return addon::ReceiveSample(gServer, 1, *data, addon::kartkraft::DecodeDatagram);
}

ADDON_EXPORT int GetDataAxis(AxisData*) {
    return 0;
}

ADDON_EXPORT int GetDefaultSettingData(const char16_t* exeName, BodySetting* body,
                                       ChairSetting* chair, BodyBaseSetting* base,
                                       GameSetting* game) {
    if (exeName == nullptr)
        return 0;
    if (addon::ExeNameIs(exeName, u"project_k.exe")) {
        addon::WriteFactorySettings({2.0, 1.0, 0.5}, addon::kCommonChairRates, {5000, 256, 30},
                                    body, chair, base, game);
    }
    return 1;
}
