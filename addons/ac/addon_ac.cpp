// addon_ac: the Assetto Corsa family through the game's three shared-memory pages. Under Proton
// a bridge publishes them in /dev/shm under the same names.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <platform/clock.h>
#include <platform/shared_memory.h>

#include "ac_decoder.h"
#include "addon_description.h"
#include "addon_export.h"
#include "sample_change_gate.h"
#include "sample_plausibility.h"
#include "sample_rules.h"
#include "shared_block_sample.h"

namespace {

constexpr const char* kStaticName = "Local\\acpmf_static";
constexpr const char* kPhysicsName = "Local\\acpmf_physics";
constexpr const char* kGraphicsName = "Local\\acpmf_graphics";

addon::ac::PitState gPit;

// The pages are only read, so they are opened read-only: that also works on pages a bridge
// published under another user or without write permission. Nothing is mapped: the pages are copied
// out through the descriptor, so a writer that shrinks a page after we opened it gives a short copy
// (no sample) instead of SIGBUS. A page nobody holds any more was left by a game, or a bridge,
// that is gone.
std::unique_ptr<platform::SharedMemory> OpenPage(const char* name) {
    return addon::OpenPublishedBlock(name);
}

/// A copy of the start of one page: as much of it as the decoder reads. A shorter page gives a
/// shorter copy, which the decoder rejects as it would the page itself.
template <std::size_t N>
struct PageCopy {
    std::uint8_t bytes[N];
    std::size_t length = 0;
    bool Fill(const char* name) {
        const auto page = OpenPage(name);
        if (!page)
            return false;
        length = page->ReadUpTo(0, bytes, N);
        return true;
    }
    addon::ByteView View() const { return addon::ByteView(bytes, length); }
};

constexpr addon::ExeDefaults kDefaults[] = {
    {u"acs.exe", {0, -1, 10}}, {u"acs_x86.exe", {0, -1, 10}}, {u"acs_pro.exe", {0, -1, 10}},
    {u"acc.exe", {0, -1, 10}}, {u"acs_dmm.exe", {0, -1, 10}},
};

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess =
        u"acs.exe/Assetto Corsa(64bit);acs_x86.exe/Assetto Corsa(32bit);"
        u"acs_pro.exe/Assetto Corsa Pro;acc.exe/Assetto Corsa Competizione;"
        u"acs_dmm.exe/Assetto Corsa(DMM);",
    .description = u"Assetto Corsa(v1.10-)",
    .version = u"8.0.1.0",
    .name = u"Assetto Corsa",
    .useGameSetting = ORMCS_USE_GAME_SAMPLING | ORMCS_USE_GAME_D_TIME,
    .supportMotion = 63,
    .bodyRates = {0.6, 0.6, 0.0},
    .chairRates = {1.0, 0.6, 3.9, 6.5, 0.0},
    .defaults = kDefaults,
    .reportsVehicleName = addon::AlwaysNamesTheCar,
};

ADDON_EXPORT int IsSupport(AddonProcessHandle) {
    return OpenPage(kStaticName) && OpenPage(kPhysicsName) && OpenPage(kGraphicsName) ? 1 : 0;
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
    PageCopy<addon::ac::kStaticMinBytes> statics;
    PageCopy<addon::ac::kPhysicsMinBytes> physics;
    PageCopy<addon::ac::kGraphicsMinBytes> graphics;
    if (!statics.Fill(kStaticName) || !physics.Fill(kPhysicsName) || !graphics.Fill(kGraphicsName))
        return 0;
    const auto now = static_cast<std::uint32_t>(platform::NowMs());
    // The pit reference is kept only when the sample is handed on.
    addon::ac::PitState pit = gPit;
    if (!addon::ac::DecodePages(physics.View(), graphics.View(), statics.View(), now, pit, *data) ||
        !addon::SampleChangeIsPossible(*data)) {
        addon::ClearSample(*data);
        return 0;
    }
    gPit = pit;
    return 1;
}
