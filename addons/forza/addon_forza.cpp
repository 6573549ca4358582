// addon_forza: Forza Horizon 4 and 5, Forza Motorsport 7, through the games' data-out over UDP.

#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"
#include "forza_decoder.h"
#include "sample_rules.h"
#include "udp_adapter.h"

namespace {

addon::CUDPServer gServer;
constexpr int kDatagramsPerPoll = 10;

}  // namespace

ADDON_EXPORT const char16_t* GetSupportProcess() {
    // No ";" after the last entry: hosts accept a list that ends without one.
    return u"ForzaHorizon4.exe/Forza Horizon 4;forzamotorsport7.exe/Forza Motorsport 7;"
           u"ForzaHorizon5.exe/Forza Horizon 5";
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return u"Forza(SLED)";
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return u"8.6.0.0";
}

ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return u"Forza(SLED)";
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
    return addon::ReceiveSample(gServer, kDatagramsPerPoll, *data, addon::forza::DecodeDatagram);
}

ADDON_EXPORT int GetDataAxis(AxisData*) {
    return 0;
}

ADDON_EXPORT int GetDefaultSettingData(const char16_t* exeName, BodySetting* body,
                                       ChairSetting* chair, BodyBaseSetting* base,
                                       GameSetting* game) {
    if (exeName == nullptr)
        return 0;
    if (addon::ExeNameIsOneOf(
            exeName, {u"ForzaHorizon4.exe", u"forzamotorsport7.exe", u"ForzaHorizon5.exe"})) {
        addon::WriteFactorySettings({2.0, 1.0, 0.5}, addon::kCommonChairRates, {30777, 256, 30},
                                    body, chair, base, game);
    }
    return 1;
}
