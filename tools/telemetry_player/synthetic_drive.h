/// @file synthetic_drive.h
/// @brief A built-in drive of about two and a half minutes with plausible motion. Its first 20 s
/// show every kind: a launch, hard braking with the front wheels locking, a right-hander, a
/// kerb, a left-hander where the rear steps out and is caught, a crest. Then a lap that keeps
/// changing (gear changes, esses, kerbs, hills, more slides, a top-speed straight), back into
/// the pit, and a change of car for the next pass of the loop.
#pragma once

#include <string>
#include <vector>

namespace player {

/// The car's state at one moment, in game-neutral units.
struct DriveState {
    double time = 0.0;              ///< s since the drive started
    double speed = 0.0;             ///< m/s, forward
    double lateralVelocity = 0.0;   ///< m/s, to the right (a slide)
    double verticalVelocity = 0.0;  ///< m/s
    double longitudinalG = 0.0;     ///< g, positive when speeding up
    double lateralG = 0.0;          ///< g, positive when pushed right
    double verticalG = 1.0;         ///< g
    double heading = 0.0;           ///< rad, world yaw, wrapped into [-pi, pi]
    double pitch = 0.0;             ///< rad, nose up positive
    double roll = 0.0;              ///< rad, right side down positive
    double worldX = 0.0;            ///< m
    double worldZ = 0.0;            ///< m
    double wheelSpeed[4] = {};      ///< m/s at the tyre: FL, FR, RL, RR
    int gear = 0;                   ///< -1 reverse, 0 neutral, 1.. forward
    double rpm = 0.0;
    double maxRpm = 8000.0;
    double throttle = 0.0;  ///< 0..1
    double brake = 0.0;     ///< 0..1
    double clutch = 0.0;    ///< 0..1
    double steer = 0.0;     ///< rad at the wheel
    bool inPit = false;
    int lap = 0;               ///< completed laps
    double lapTime = 0.0;      ///< s, current lap
    double bestLapTime = 0.0;  ///< s, 0 = none yet
    int position = 3;
    double fuel = 40.0;  ///< litres
    double waterTemp = 85.0;
    double oilTemp = 95.0;
    double boost = 0.0;
    std::string carName;  ///< the car model; changes once per loop in the pit
};

/// The drive, computed once at 100 Hz and repeated endlessly.
class SyntheticDrive {
  public:
    SyntheticDrive();
    /// Length of one loop of the drive, s.
    double loopSeconds() const;
    /// The state at `seconds` since the start (any value; the drive repeats).
    DriveState At(double seconds) const;

  private:
    std::vector<DriveState> samples_;
};

}  // namespace player
