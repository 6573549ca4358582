/// @file angles.h
/// @brief The two angle rules adapters share: wrap into [-pi, pi] and the signed shorter
/// difference between two angles. Same constants and steps as the engine's, so an adapter's
/// yaw and the engine's yaw averaging agree.
#pragma once

namespace addon {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

/// Remainder of `a` by 2*pi (sign of `a`), then brought into [-pi, pi] by adding or subtracting
/// 2*pi. pi and -pi both stay as they are. A NaN stays NaN (and ends no loop).
double WrapAngle(double a);

/// Signed difference from angle `a` to angle `b`, taken the shorter way round.
double AngleDifference(double a, double b);

}  // namespace addon
