/// @file ac_decoder.h
/// @brief Turns the three Assetto Corsa shared-memory pages (physics, graphics, static) into a
/// sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::ac {

/// Shortest pages that hold every field the adapter reads. The game's pages are longer (and grow
/// with its versions); a shorter one is rejected instead of read past its end.
inline constexpr std::size_t kPhysicsMinBytes = 368;
inline constexpr std::size_t kGraphicsMinBytes = 164;
inline constexpr std::size_t kStaticMinBytes = 416;

/// Bookkeeping that survives between polls: the millisecond tick at which the car was last seen
/// in the pit (0 = never since load).
struct PitState {
    std::uint32_t pitReferenceMs = 0;
};

/// Decodes the pages into `out` (cleared by the caller). `nowMs` is the current 32-bit
/// millisecond tick. False when a page is too short or the values do not make a finite sample;
/// `state` is updated from the in-pit flag whenever the pages are long enough.
bool DecodePages(ByteView physics, ByteView graphics, ByteView statics, std::uint32_t nowMs,
                 PitState& state, PhysicsData& out);

}  // namespace addon::ac
