// addon_ac: the Assetto Corsa family through the game's three shared-memory pages. Under Proton
// a bridge publishes them in /dev/shm under the same names.

#include <cstdint>
#include <memory>

#include <platform/clock.h>
#include <platform/shared_memory.h>

#include "ac_decoder.h"
#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"
#include "sample_rules.h"

namespace {

constexpr const char* kStaticName = "Local\\acpmf_static";
constexpr const char* kPhysicsName = "Local\\acpmf_physics";
constexpr const char* kGraphicsName = "Local\\acpmf_graphics";

addon::ac::PitState gPit;

// The pages are only read. The original asks for write access it never uses; read-only also
// works on pages a bridge published under another user or without write permission.
std::unique_ptr<platform::SharedMemory> OpenPage(const char* name) {
    return platform::SharedMemory::Open(name, false);
}

addon::ByteView View(const platform::SharedMemory& page) {
    return addon::ByteView(page.data(), page.size());
}

}  // namespace

ADDON_EXPORT const char16_t* GetSupportProcess() {
    return u"acs.exe/Assetto Corsa(64bit);acs_x86.exe/Assetto Corsa(32bit);"
           u"acs_pro.exe/Assetto Corsa Pro;acc.exe/Assetto Corsa Competizione;"
           u"acs_dmm.exe/Assetto Corsa(DMM);";
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return u"Assetto Corsa(v1.10-)";
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return u"8.0.1.0";
}

ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return u"Assetto Corsa";
}

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return OpenPage(kStaticName) && OpenPage(kPhysicsName) && OpenPage(kGraphicsName) ? 1 : 0;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    return 1;
}

ADDON_EXPORT int GetUseGameSetting() {
    return ORMCS_USE_GAME_SAMPLING | ORMCS_USE_GAME_D_TIME;
}

ADDON_EXPORT int GetSupportMotion(const char16_t*) {
    return 63;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    addon::ClearSample(*data);
    const auto statics = OpenPage(kStaticName);
    if (!statics)
        return 0;
    const auto physics = OpenPage(kPhysicsName);
    if (!physics)
        return 0;
    const auto graphics = OpenPage(kGraphicsName);
    if (!graphics)
        return 0;
    const auto now = static_cast<std::uint32_t>(platform::NowMs());
    if (!addon::ac::DecodePages(View(*physics), View(*graphics), View(*statics), now, gPit,
                                *data)) {
        addon::ClearSample(*data);
        return 0;
    }
    return 1;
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
            exeName, {u"acs.exe", u"acs_x86.exe", u"acs_pro.exe", u"acc.exe", u"acs_dmm.exe"})) {
        addon::WriteFactorySettings({0.6, 0.6, 0.0}, {1.0, 0.6, 3.9, 6.5, 0.0}, {0, -1, 10}, body,
                                    chair, base, game);
    }
    return 1;
}
