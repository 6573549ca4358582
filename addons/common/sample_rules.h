/// @file sample_rules.h
/// @brief Rules every adapter applies to the sample it builds.
#pragma once

#include <cstdint>
#include <optional>

#include <ormcs/physics_data.h>

namespace addon {

/// Clears all 616 bytes of a sample.
void ClearSample(PhysicsData& data);

/// Writes -1.0 into every vehicle-status double and -1 into every vehicle-status int
/// (`gear`, `lapCount`, `position`), leaving `name` empty. Adapters then overwrite what their
/// game supplies.
void MarkStatusMissing(VehicleStatus& status);

/// True when every double of the sample is finite.
///
/// Games, bridges and strangers on the network can hand us NaN or infinity. A single one in the
/// motion block would poison the engine's moving averages for a whole window, so a sample that
/// carries one is not handed out: the adapter treats its source as having given nothing.
bool SampleIsFinite(const PhysicsData& data);

/// `value` truncated toward zero as C does, or nothing when the result does not fit an int32
/// (NaN, infinity, huge values: converting those is undefined behaviour in C++).
std::optional<std::int32_t> TruncateToInt(double value);

}  // namespace addon
