// addon_gtr2: GTR2, from the shared-memory block a game-side plug-in writes (Steam edition) or
// from the retail game's own memory (versions 1.0 and 1.1).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <platform/process.h>
#include <platform/shared_memory.h>
#include <platform/text.h>

#include "addon_description.h"
#include "addon_export.h"
#include "factory_settings.h"
#include "gtr2_decoder.h"
#include "sample_change_gate.h"
#include "sample_plausibility.h"
#include "sample_rules.h"
#include "shared_block_sample.h"

namespace {

namespace gtr2 = addon::gtr2;

struct State {
    bool sharedMemory = false;  // the plug-in's block was there at the last IsSupport
    int processVersion = 0;     // 1 or 2 when the game's version text was recognised
    bool processReady = false;  // the player's vehicle was found
    // The host's handle lives only during its call; the adapter keeps the game's process id.
    // Reads fail once the process is gone, which ends the samples.
    int pid = 0;
    std::string playerName;      // in the game's 8-bit text
    gtr2::AddressTable table{};  // moved to the player's vehicle
};

State gState;

gtr2::MemoryReader ReaderFor(int pid) {
    return [pid](std::uint64_t address, void* out, std::size_t size) {
        return platform::ReadProcessMemory(pid, address, out, size);
    };
}

int ProcessVersion(int pid) {
    if (pid <= 0)
        return 0;
    std::uint8_t text[gtr2::kVersionTextBytes];
    if (!platform::ReadProcessMemory(pid, gtr2::kVersionTextAddress, text, sizeof text))
        return 0;
    return gtr2::VersionFromText(addon::ByteView(text, sizeof text));
}

void ForgetVehicle() {
    gState.processReady = false;
    gState.pid = 0;
    gState.playerName.clear();
}

constexpr addon::ExeDefaults kDefaults[] = {
    {u"GTR2.exe", {0, -1, 10}},
};

// The game-side plug-in's block carries whatever name its writer puts there; the game's own
// memory, read for the older versions, names no car.
int NamesTheCarWithAPlugIn(const char16_t*) {
    return ORMCS_VEHICLE_NAME_SOMETIMES;
}

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess = u"GTR2.exe/GTR2;",
    .description = u"GTR2(v.1.0.0.0,v.1.1.0.0,Steam(Plugin))",
    .version = u"8.0.0.0",
    .name = u"GTR2",
    .useGameSetting = ORMCS_USE_GAME_USER | ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 63,
    .bodyRates = {5.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
    .reportsVehicleName = NamesTheCarWithAPlugIn,
};

ADDON_EXPORT int IsSupport(AddonProcessHandle process) {
    gState.sharedMemory = false;
    gState.processVersion = ProcessVersion(AddonProcessHandleToPid(process));
    if (addon::OpenPublishedBlock(gtr2::kSharedMemoryName))
        gState.sharedMemory = true;
    return gState.sharedMemory || gState.processVersion != 0 ? 1 : 0;
}

ADDON_EXPORT int InitializeDLL(AddonProcessHandle process, tagSETTING_DATA* setting) {
    ForgetVehicle();
    if (gState.sharedMemory)
        return 1;
    if (gState.processVersion == 0 || setting == nullptr)
        return 0;

    const int pid = AddonProcessHandleToPid(process);
    const int version = ProcessVersion(pid);
    const gtr2::AddressTable* table = gtr2::TableForVersion(version);
    if (table == nullptr)
        return 0;
    const std::string name = gtr2::NameToGameText(platform::FixedView(setting->game.GAME_USER));
    gtr2::AddressTable found = *table;
    if (!gtr2::FindPlayerVehicle(ReaderFor(pid), name, found))
        return 0;

    gState.table = found;
    gState.playerName = name;
    gState.pid = pid;
    gState.processReady = true;
    return 1;
}

ADDON_EXPORT int FinalizeDLL() {
    ForgetVehicle();
    addon::FinishRefusalReport();
    return 1;
}

ADDON_EXPORT int GetDataPhysics(const char16_t*, PhysicsData* data) {
    if (data == nullptr)
        return 0;
    addon::ClearSample(*data);
    bool ok = false;
    if (gState.sharedMemory) {
        // Copied out, not mapped: the plug-in may shrink its block meanwhile, which gives a short
        // copy (no sample) instead of SIGBUS.
        const auto block = addon::OpenPublishedBlock(gtr2::kSharedMemoryName);
        if (block) {
            std::uint8_t copy[gtr2::kBlockBytes];
            const std::size_t length = block->ReadUpTo(0, copy, sizeof copy);
            ok = gtr2::DecodeBlock(addon::ByteView(copy, length), *data);
        }
    } else if (gState.processReady) {
        ok = gtr2::ReadVehicleSample(ReaderFor(gState.pid), gState.table, gState.playerName, *data);
    }
    ok = ok && addon::SampleChangeIsPossible(*data);
    if (!ok)
        addon::ClearSample(*data);
    return ok ? 1 : 0;
}
