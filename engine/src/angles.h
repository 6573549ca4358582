#pragma once

/// Angle helpers shared by the averaging rings and the slip computation.
namespace engine {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

/// Wraps an angle (rad) into [-pi, pi]. Both end points are kept as they are.
double WrapAngle(double angle);

/// Signed shorter difference from angle @p from to angle @p to (rad), both wrapped first.
double ShortestAngleDiff(double from, double to);

}  // namespace engine
