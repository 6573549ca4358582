// A test addon: exports the addon interface, takes its support list from an environment
// variable (so one library serves many test set-ups) and answers as its control block says.
// Every test addon of the tree is built from this file (rig_add_test_addon); variants differ by
// compile definitions only:
//   FAKE_SUPPORT_ENV   the variable holding the support list (default "RIG_FAKE_SUPPORT")
//   FAKE_API_VERSION   what GetAPIVersion reports (default 7; 6 makes a library hosts refuse)
//   FAKE_WITHOUT_AXIS  leaves GetDataAxis out (a library with a missing export)
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <ormcs_addon/addon_interface.h>

#include "fake_addon_state.h"

#ifndef FAKE_API_VERSION
#define FAKE_API_VERSION 7
#endif
#ifndef FAKE_SUPPORT_ENV
#define FAKE_SUPPORT_ENV "RIG_FAKE_SUPPORT"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeAddonState g_state;
char16_t g_support[1024];
}  // namespace

EXPORT FakeAddonState* FakeAddon_State() {
    return &g_state;
}

EXPORT const char16_t* GetSupportProcess() {
    const char* s = std::getenv(FAKE_SUPPORT_ENV);
    if (s == nullptr)
        s = "";
    size_t i = 0;
    for (; s[i] != 0 && i + 1 < sizeof g_support / sizeof g_support[0]; ++i) {
        g_support[i] = static_cast<unsigned char>(s[i]);
    }
    g_support[i] = 0;
    return g_support;
}
EXPORT const char16_t* GetDLLDescription() {
    return u"test addon";
}
EXPORT const char16_t* GetDLLVersion() {
    return u"1.0.0.0";
}
EXPORT int GetAPIVersion() {
    return FAKE_API_VERSION;
}
EXPORT const char16_t* GetDLLName() {
    return u"fake";
}
EXPORT int IsSupport(AddonProcessHandle process) {
    g_state.isSupportCalls++;
    g_state.lastPid = AddonProcessHandleToPid(process);
    return g_state.isSupportResult;
}
EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    g_state.initCalls++;
    return g_state.initResult;
}
EXPORT int FinalizeDLL() {
    g_state.finalizeCalls++;
    return 1;
}
EXPORT int GetUseGameSetting() {
    return 31;
}
EXPORT int GetSupportMotion(const char16_t*) {
    return g_state.supportMotion;
}
EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    g_state.dataCalls++;
    if (data == nullptr)
        return 0;
    std::memset(data, 0, sizeof *data);
    if (!g_state.dataResult)
        return 0;
    data->motion.gX = g_state.gX;
    data->motion.gZ = g_state.gZ;
    data->status.gear = 2;
    data->status.runningTime = g_state.runningTime;
    for (size_t i = 0; i < 64 && g_state.vehicle[i]; ++i) {
        data->status.name[i] = static_cast<unsigned char>(g_state.vehicle[i]);
    }
    g_state.lastReturnNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    return 1;
}
EXPORT const char* GetDataFailure() {
    return g_state.dataFailure;
}
#ifndef FAKE_WITHOUT_AXIS
EXPORT int GetDataAxis(AxisData* data) {
    g_state.axisCalls++;
    if (data == nullptr || !g_state.dataResult)
        return 0;
    data->axis[0].enabled = 1;
    data->axis[0].target = 1234;
    return 1;
}
#endif
EXPORT int GetDefaultSettingData(const char16_t* exe, BodySetting* body, ChairSetting* chair,
                                 BodyBaseSetting* base, GameSetting* game) {
    if (exe == nullptr)
        return 0;
    if (body)
        body->BODY_AMSD_SPEED = 100;
    if (chair)
        chair->CHAIR_AVG = 10;
    if (base)
        base->BODYBASE_OVER_F = 1.0;
    if (game)
        game->GAME_SAMPLING = 10;
    return 1;
}
