/// @file kartkraft_decoder.h
/// @brief Turns one KartKraft datagram (a FlatBuffers buffer) into a sample.
#pragma once

#include <ormcs/physics_data.h>

#include "byte_reader.h"

namespace addon::kartkraft {

/// Degrees to radians as the adapter has always converted them (3.14 / 180, not pi / 180);
/// kept so existing motion settings feel the same.
inline constexpr double kDegToRad = 0.0174444444;

/// Decodes `datagram` into `out` (cleared by the caller). The buffer is run through the
/// FlatBuffers verifier first: a buffer that does not verify gives false and is never read.
/// A verified frame without the motion table gives true with `out` left all zero. A motion table
/// whose values are not finite gives false.
bool DecodeDatagram(ByteView datagram, PhysicsData& out);

}  // namespace addon::kartkraft
