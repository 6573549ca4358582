// The exports both game plug-ins share: identity, Startup, Shutdown and RunTelemetry. The game
// is chosen at build time (PLUGIN_GAME_MXB: 1 for MX Bikes, 0 for Kart Racing Pro); exports are
// listed in each plug-in's .def file, undecorated, with the C calling convention.

#include <span>

#include "named_mapping.h"
#include "plugin_telemetry.h"

namespace {

constexpr bool kMxBikes = PLUGIN_GAME_MXB != 0;
constexpr ormmap::Game kGame = kMxBikes ? ormmap::Game::MxBikes : ormmap::Game::KartRacingPro;

/// The telemetry rate code Startup asks the game for.
constexpr int kTelemetryRate = 3;

wchar_t gName[sizeof ormmap::kBlockName];
winshm::NamedMapping gBlock;

const wchar_t* BlockName() {
    if (gName[0] == L'\0') {
        for (std::size_t i = 0; i < sizeof ormmap::kBlockName; ++i)
            gName[i] = static_cast<wchar_t>(ormmap::kBlockName[i]);
    }
    return gName;
}

std::span<std::uint8_t> BlockBytes() {
    return {gBlock.view(), gBlock.size()};
}

/// Closes any previous block and creates it again, empty. When the name is taken (another
/// process publishes under it) or creation fails nothing is published until the next attempt.
void CreateBlock() {
    gBlock.Close();
    if (gBlock.Create(BlockName(), ormmap::kBlockBytes, winshm::FileRemoval::Always) ==
        winshm::NamedMapping::Outcome::Created)
        ormmap::InitializeBlock(BlockBytes());
}

bool Publish(const ormmap::PublishedRecord& record) {
    return gBlock.open() && ormmap::PublishRecord(BlockBytes(), record);
}

}  // namespace

extern "C" {

const char* GetModID() {
    return kMxBikes ? "mxbikes" : "krp";
}

int GetModDataVersion() {
    return kMxBikes ? 3 : 6;
}

int GetInterfaceVersion() {
    return 9;
}

int Startup(char* /*savePath*/) {
    CreateBlock();
    if (gBlock.open())
        Publish(ormmap::InitialRecord());
    return kTelemetryRate;
}

int Shutdown() {
    return gBlock.Close();
}

void RunTelemetry(void* data, int size, float time, float /*position*/) {
    if (!ormmap::AcceptsTelemetry(kGame, data, size, time))
        return;
    // A failed publish (no block, or a header someone else damaged) makes a new block; that
    // sample is dropped, the next one goes into the new block.
    if (!Publish(ormmap::ConvertTelemetry(kGame, data)))
        CreateBlock();
}

}  // extern "C"
