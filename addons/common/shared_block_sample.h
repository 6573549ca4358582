/// @file shared_block_sample.h
/// @brief One poll of an addon whose game (or the game's plug-in) publishes its telemetry in a
/// named shared-memory block: opened read-only by name on every poll and copied out.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <ormcs/physics_data.h>
#include <platform/shared_memory.h>

#include "sample_change_gate.h"
#include "sample_rules.h"

namespace addon {

/// The game's block @p name opened for copying out, while its publisher lives: null when there
/// is no such block or no live process holds it (SharedMemory::HeldByLiveProcess()). A block
/// left behind by a game, plug-in or bridge that was killed keeps its last sample for good; read
/// on, it would make a game that is gone look present and frozen in place.
inline std::unique_ptr<platform::SharedMemory> OpenPublishedBlock(std::string_view name) {
    auto block = platform::SharedMemory::OpenForCopy(name);
    if (block && !block->HeldByLiveProcess())
        block.reset();
    return block;
}

/// 1 when the block @p name exists now and its publisher lives, else 0 (the addon's support
/// check).
inline int SharedBlockPresent(const char* name) {
    return OpenPublishedBlock(name) ? 1 : 0;
}

/// Clears @p data, opens the block @p name and hands it to `decode(const SharedMemory&,
/// PhysicsData&)`, which copies out what it reads. 1 when it accepted a sample and the change
/// gate let it through (SampleChangeIsPossible()); 0 with @p data cleared when @p data is null,
/// the block is missing or left by a publisher that is gone, or the sample is refused.
///
/// Read-only, and copied rather than mapped: the block is the game's, nothing is ever written
/// back, and a game that quits and starts again makes a new one. A block cut short meanwhile
/// gives a short copy (no sample), never SIGBUS.
template <typename Decode>
int ReadSharedBlockSample(const char* name, PhysicsData* data, Decode&& decode) {
    if (data == nullptr)
        return 0;
    ClearSample(*data);
    const auto block = OpenPublishedBlock(name);
    if (!block)
        return 0;
    if (!decode(*block, *data) || !SampleChangeIsPossible(*data)) {
        ClearSample(*data);
        return 0;
    }
    return 1;
}

}  // namespace addon
