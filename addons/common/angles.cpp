/*
 * Wraps angles with fmod plus whole turns; AngleDifference works on the wrapped pair and crosses
 * the ±pi seam when that way is shorter.
 */
#include "angles.h"

#include <cmath>

namespace addon {

double WrapAngle(double a) {
    double r = std::fmod(a, kTwoPi);
    while (r > kPi)
        r -= kTwoPi;
    while (r < -kPi)
        r += kTwoPi;
    return r;
}

double AngleDifference(double a, double b) {
    const double wa = WrapAngle(a);
    const double wb = WrapAngle(b);
    const double d = wb - wa;
    if (wa >= 0.0) {
        if (wb >= 0.0)
            return d;
        const double alt = wb + kTwoPi - wa;
        // With wa 3.0 and wb -3.0, d is -6.0 and alt is 0.283, so alt wins.
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    if (wb >= 0.0) {
        const double alt = wb - (wa + kTwoPi);
        return std::fabs(alt) < std::fabs(d) ? alt : d;
    }
    return d;
}

}  // namespace addon
