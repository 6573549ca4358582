/// @file forza_decoder.h
/// @brief Turns one Forza data-out datagram into a sample.
#pragma once

#include <cstddef>

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::forza {

/// The basic motion part every data-out datagram begins with; later titles append more.
inline constexpr std::size_t kMotionPartBytes = 232;

/// Decodes `datagram` into `out` (cleared by the caller). False for a datagram shorter than the
/// motion part or one whose values do not make a finite sample. Only the first
/// #kMotionPartBytes are read; the race-on flag is not looked at. The car ordinal of the motion
/// part names the car ("car 2010", empty for ordinal 0), so per-car motions can tell cars apart.
bool DecodeDatagram(ByteView datagram, PhysicsData& out);

}  // namespace addon::forza
