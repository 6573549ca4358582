// addon_krp_mxb: Kart Racing Pro and MX Bikes, through the block their game-side plug-ins
// (plugin_krp_x64, plugin_mxb) publish. Under Proton the plug-ins back the block with a file in
// /dev/shm, so it is read here like any other game's shared memory.

#include <cstddef>
#include <cstdint>

#include <ormmap/telemetry_block.h>
#include <platform/shared_memory.h>

#include "addon_description.h"
#include "addon_export.h"
#include "block_reader.h"
#include "factory_settings.h"
#include "sample_plausibility.h"
#include "sample_rules.h"
#include "shared_block_sample.h"

namespace {

// Factory values of both games. Polled every 10 ms like the other shared-memory games (the
// plug-ins publish at the games' telemetry rate); body rates as for the other kart game
// (KartKraft), whose samples carry the same kinds of values; the common seat rates.
constexpr addon::ExeDefaults kDefaults[] = {
    {u"kart.exe", {0, -1, 10}},
    {u"mxbikes.exe", {0, -1, 10}},
};

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess = u"kart.exe/Kart Racing Pro;mxbikes.exe/MX Bikes;",
    .description = u"Kart Racing Pro, MX Bikes (game plug-in)",
    .version = u"8.0.0.0",
    .name = u"Kart Racing Pro/MX Bikes",
    .useGameSetting = ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 63,
    .bodyRates = {2.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
};

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return addon::SharedBlockPresent(ormmap::kBlockName);
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle, tagSETTING_DATA*) {
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    addon::FinishRefusalReport();
    return 1;
}

namespace {

// Why the last poll gave no sample (GetDataFailure). The host polls from one thread.
const char* gFailure = "";

}  // namespace

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    // Stays when the block is not even opened.
    gFailure =
        "the game's plug-in publishes no telemetry (is the game running, with the plug-in "
        "installed by plugsetup?)";
    const int got = addon::ReadSharedBlockSample(
        ormmap::kBlockName, data, [](const platform::SharedMemory& block, PhysicsData& out) {
            const auto read = [&block](std::size_t offset, void* to, std::size_t size) {
                return block.ReadUpTo(offset, to, size);
            };
            gFailure = "";
            return addon::krp_mxb::ReadLatestSample(read, out, &gFailure);
        });
    if (got == 0 && gFailure[0] == '\0' && data != nullptr)
        gFailure = "the sample changed faster than any car can (see the program's log)";
    if (got != 0)
        gFailure = "";
    return got;
}

// Not one of the thirteen: the reason of the last poll that gave no sample.
ADDON_EXPORT const char* GetDataFailure() {
    return gFailure;
}
