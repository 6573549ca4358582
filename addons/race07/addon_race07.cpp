// addon_race07: RACE 07 through the game's shared-memory block.

#include <cstddef>
#include <cstdint>

#include <platform/shared_memory.h>

#include "addon_description.h"
#include "addon_export.h"
#include "factory_settings.h"
#include "race07_decoder.h"
#include "sample_plausibility.h"
#include "sample_rules.h"
#include "shared_block_sample.h"

namespace {

// Name of the shared-memory block the game publishes; the presence check and every poll open it by
// this name.
constexpr const char* kBlockName = "$Race$";

// Port 0, a buffer size of -1 (left unwritten) and a 10 ms sampling period for the one served
// executable.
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
    return addon::SharedBlockPresent(kBlockName);
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    addon::FinishRefusalReport();
    return 1;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    return addon::ReadSharedBlockSample(
        kBlockName, data, [](const platform::SharedMemory& block, PhysicsData& out) {
            // Only the part the decoder reads.
            std::uint8_t copy[addon::race07::kBlockMinBytes];
            // ReadUpTo may return fewer bytes than asked when the block is shorter. The view
            // carries the real length, so DecodeBlock refuses a short copy instead of decoding the
            // rest of the buffer, which was never filled.
            const std::size_t length = block.ReadUpTo(0, copy, sizeof copy);
            return addon::race07::DecodeBlock(addon::ByteView(copy, length), out);
        });
}
