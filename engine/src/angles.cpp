/*
 * Wraps radian angles into [-pi, pi] and finds the signed shorter turn between two angles, so
 * values either side of the +pi/-pi seam count as neighbours.
 */
#include "angles.h"

#include <cmath>

namespace engine {

double WrapAngle(double angle) {
    // fmod leaves 4.0 as it is, and the loop then gives 4.0 - 2pi = -2.283.
    double r = std::fmod(angle, kTwoPi);  // keeps the sign of the dividend
    while (r > kPi) {
        r -= kTwoPi;
    }
    while (r < -kPi) {
        r += kTwoPi;
    }
    return r;
}

double ShortestAngleDiff(double from, double to) {
    const double a = WrapAngle(from);
    const double b = WrapAngle(to);
    const double d = b - a;
    if (a >= 0.0) {
        if (b >= 0.0) {
            return d;
        }
        // When a >= 0 > b, alt is the turn through +pi. For example, a = 3.0 and b = -3.0 give d =
        // -6.0 but alt = 0.283, and alt is returned.
        const double alt = b + kTwoPi - a;
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    if (b >= 0.0) {
        const double alt = b - (a + kTwoPi);
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    return d;
}

}  // namespace engine
