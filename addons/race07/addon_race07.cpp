// addon_race07: RACE 07 through the game's shared-memory block.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <platform/shared_memory.h>

#include "addon_export.h"
#include "exe_name.h"
#include "factory_settings.h"
#include "race07_decoder.h"
#include "sample_rules.h"

namespace {

constexpr const char* kBlockName = "$Race$";

}  // namespace

ADDON_EXPORT const char16_t* GetSupportProcess() {
    return u"Race_Steam.exe/Race07;";
}

ADDON_EXPORT const char16_t* GetDLLDescription() {
    return u"Race(Shared Memory 12/7/15)";
}

ADDON_EXPORT const char16_t* GetDLLVersion() {
    return u"8.0.0.1";
}

ADDON_EXPORT int GetAPIVersion() {
    return ORMCS_ADDON_API_VERSION;
}

ADDON_EXPORT const char16_t* GetDLLName() {
    return u"Race 07";
}

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return platform::SharedMemory::OpenForCopy(kBlockName) ? 1 : 0;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    return 1;
}

ADDON_EXPORT int GetUseGameSetting() {
    return ORMCS_USE_GAME_SAMPLING;
}

ADDON_EXPORT int GetSupportMotion(const char16_t*) {
    return 31;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    addon::ClearSample(*data);
    // Read-only: the block is the game's, and nothing is ever written back. The part the decoder
    // reads is copied out rather than mapped, so a game that shrinks the block meanwhile gives a
    // short copy (no sample), never SIGBUS.
    const auto block = platform::SharedMemory::OpenForCopy(kBlockName);
    if (!block)
        return 0;
    std::uint8_t copy[addon::race07::kBlockMinBytes];
    const std::size_t length = block->ReadUpTo(0, copy, sizeof copy);
    if (!addon::race07::DecodeBlock(addon::ByteView(copy, length), *data)) {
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
    if (addon::ExeNameIs(exeName, u"Race_Steam.exe")) {
        addon::WriteFactorySettings({5.0, 1.0, 0.5}, addon::kCommonChairRates, {0, -1, 10}, body,
                                    chair, base, game);
    }
    return 1;
}
