/// @file block_reader.h
/// @brief Takes the latest sample out of the block the Kart Racing Pro and MX Bikes plug-ins
/// publish (ormmap/telemetry_block.h), while the game's plug-in keeps writing it.
#pragma once

#include <cstddef>
#include <functional>

#include <ormcs/physics_data.h>

namespace addon::krp_mxb {

/// Copies up to `size` bytes of the block at `offset` into `out`; returns how many it copied
/// (fewer when the block ends earlier or cannot be read).
using BlockRead = std::function<std::size_t(std::size_t offset, void* out, std::size_t size)>;

/// How often a slot copy is started again because the writer may have reached the slot meanwhile.
inline constexpr int kCopyAttempts = 3;

/// Reads the slot the block's `latest` mask names into `out` (cleared by the caller): every field
/// from `localVelX` to the end, as the plug-in wrote it (the engine block and the pedals stay 0).
///
/// The plug-in fills the slot after the named one and only then moves the mask, so the named
/// slot is rewritten only by the second publish after the mask was read. The mask is read again
/// after the copy; when it has moved on by two slots the copy may be torn and is made again from
/// the new mask, at most #kCopyAttempts times.
///
/// False (no sample) for a header that is short, announces another slot size or names no slot,
/// a slot that is short or carries another format version, a writer that kept overtaking the
/// copy, and values that are not finite or lie outside the physical bounds every adapter keeps
/// (sample_plausibility.h).
///
/// On false, `*why` (when given) is set to a short text naming the cause for the user.
bool ReadLatestSample(const BlockRead& read, PhysicsData& out, const char** why = nullptr);

}  // namespace addon::krp_mxb
