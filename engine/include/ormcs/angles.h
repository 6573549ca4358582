/// @file angles.h
/// @brief The two angle rules the engine and the telemetry adapters share: wrap into [-pi, pi],
/// and the signed shorter difference between two angles. One definition for both, so an
/// adapter's yaw and the engine's yaw averaging always agree.
#pragma once

#include <cmath>

namespace ormcs {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

/// Remainder of `angle` by 2*pi (sign of `angle`), then brought into [-pi, pi] by adding or
/// subtracting 2*pi. pi and -pi both stay as they are. A NaN or an infinity gives NaN (and ends
/// no loop).
inline double WrapAngle(double angle) {
    double r = std::fmod(angle, kTwoPi);
    while (r > kPi)
        r -= kTwoPi;
    while (r < -kPi)
        r += kTwoPi;
    return r;
}

/// Signed difference from angle `from` to angle `to` (rad), both wrapped first, taken the
/// shorter way round.
inline double ShortestAngleDiff(double from, double to) {
    const double a = WrapAngle(from);
    const double b = WrapAngle(to);
    const double d = b - a;
    if (a >= 0.0) {
        if (b >= 0.0)
            return d;
        const double alt = b + kTwoPi - a;
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    if (b >= 0.0) {
        const double alt = b - (a + kTwoPi);
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    return d;
}

}  // namespace ormcs
