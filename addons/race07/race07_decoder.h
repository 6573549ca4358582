/// @file race07_decoder.h
/// @brief Turns the RACE 07 shared-memory block into a sample.
#pragma once

#include <cstddef>

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::race07 {

/// Shortest block that holds every field the adapter reads.
inline constexpr std::size_t kBlockMinBytes = 180;

/// Decodes `block` into `out` (cleared by the caller). False for a block shorter than
/// #kBlockMinBytes or values that do not make a finite sample.
bool DecodeBlock(ByteView block, PhysicsData& out);

}  // namespace addon::race07
