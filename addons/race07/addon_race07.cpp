// addon_race07: RACE 07 through the game's shared-memory block.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <platform/shared_memory.h>

#include "addon_description.h"
#include "addon_export.h"
#include "factory_settings.h"
#include "race07_decoder.h"
#include "sample_plausibility.h"
#include "sample_rules.h"

namespace {

constexpr const char* kBlockName = "$Race$";

constexpr addon::ExeDefaults kDefaults[] = {
    {u"Race_Steam.exe", {0, -1, 10}},
};

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess = u"Race_Steam.exe/Race07;",
    .description = u"Race(Shared Memory 12/7/15)",
    .version = u"8.0.0.1",
    .name = u"Race 07",
    .useGameSetting = ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 31,
    .bodyRates = {5.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
};

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return platform::SharedMemory::OpenForCopy(kBlockName) ? 1 : 0;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    addon::FinishRefusalReport();
    return 1;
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
