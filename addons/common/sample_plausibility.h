/// @file sample_plausibility.h
/// @brief Physical bounds a telemetry sample must keep before an adapter hands it on.
///
/// The game ports are open to anyone on the network, and shared memory can be written by any
/// program of the user: finite values can still be nonsense (1e30 m/s^2, a roll of 400 rad).
/// Such a sample would drive every actuator to its end stop, so it is refused like one that
/// carries NaN. The bounds are generous, far beyond what a car on a track produces (a crash
/// into a wall included), so that no real game's sample is ever refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ormcs/physics_data.h>

namespace addon {

/// One checked double of the sample: where it lives and how far from zero it may be.
struct PlausibleBound {
    const char* field;   ///< name of the member, for the report
    std::size_t offset;  ///< byte offset in PhysicsData
    double limit;        ///< largest magnitude accepted
};

/// Every bound that is checked, in sample order. See the table in sample_plausibility.cpp for
/// the reasons behind each figure (docs/safety.md lists them too).
const PlausibleBound* PlausibleBounds(std::size_t& count);

/// The first double of `data` that is outside its bound, or null when every checked value is
/// within its bound. Not-finite values are outside every bound.
const PlausibleBound* FirstImplausible(const PhysicsData& data);

/// True when the sample may be handed on: every double is finite and every checked value is
/// within its bound. A refused sample is counted; the first refusal of a run is written to
/// stderr with the field and its value, later ones only counted (see FinishRefusalReport()).
bool SampleIsUsable(const PhysicsData& data);

/// Samples refused since the last FinishRefusalReport().
std::uint64_t RefusedSamples();

/// Ends a run of the adapter: writes one stderr line with the number of samples refused during
/// the run when there were any, and starts the count again (the next refusal is reported anew).
/// The change gate's run ends with it (its count is reported the same way, its anchor
/// forgotten; see sample_change_gate.h).
void FinishRefusalReport();

}  // namespace addon
