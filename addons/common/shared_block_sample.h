/// @file shared_block_sample.h
/// @brief One poll of an addon whose game (or the game's plug-in) publishes its telemetry in a
/// named shared-memory block: opened read-only by name on every poll and copied out.
#pragma once

#include <cstddef>

#include <ormcs/physics_data.h>
#include <platform/shared_memory.h>

#include "sample_change_gate.h"
#include "sample_rules.h"

namespace addon {

/// 1 when the block @p name exists now, else 0 (the addon's support check).
inline int SharedBlockPresent(const char* name) {
    return platform::SharedMemory::OpenForCopy(name) ? 1 : 0;
}

/// Clears @p data, opens the block @p name and hands it to `decode(const SharedMemory&,
/// PhysicsData&)`, which copies out what it reads. 1 when it accepted a sample and the change
/// gate let it through (SampleChangeIsPossible()); 0 with @p data cleared when @p data is null,
/// the block is missing or the sample is refused.
///
/// Read-only, and copied rather than mapped: the block is the game's, nothing is ever written
/// back, and a game that quits and starts again makes a new one. A block cut short meanwhile
/// gives a short copy (no sample), never SIGBUS.
template <typename Decode>
int ReadSharedBlockSample(const char* name, PhysicsData* data, Decode&& decode) {
    if (data == nullptr)
        return 0;
    ClearSample(*data);
    const auto block = platform::SharedMemory::OpenForCopy(name);
    if (!block)
        return 0;
    if (!decode(*block, *data) || !SampleChangeIsPossible(*data)) {
        ClearSample(*data);
        return 0;
    }
    return 1;
}

}  // namespace addon
