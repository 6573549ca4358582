/// @file console_drive.h
/// @brief The console simulator's script: the telemetry player's drive as console packets, with
/// a loading phase at the start and a pause in every loop.
#pragma once

#include <cstdint>

#include "gt_packet.h"
#include "synthetic_drive.h"

namespace gtsim {

/// Phases of the script at a moment of its loop.
enum class Phase { kLoading, kDriving, kPaused };

/// Seconds of loading at the start of every loop of the drive.
inline constexpr double kLoadingSeconds = 2.0;
/// The pause: from this second of every loop, for kPauseSeconds.
inline constexpr double kPauseStart = 30.0;
inline constexpr double kPauseSeconds = 3.0;

/// The phase at `seconds` into a loop of `loopSeconds`.
Phase PhaseAt(double seconds, double loopSeconds);

/// The packet the console sends at `seconds` since it started sending.
class ConsoleDrive {
  public:
    gtlink::Packet PacketAt(double seconds) const;

  private:
    player::SyntheticDrive drive_;
};

/// The packet for one moment of the drive in `phase` (separate for tests).
gtlink::Packet PacketFor(const player::DriveState& state, Phase phase);

}  // namespace gtsim
