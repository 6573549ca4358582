#include "slide_estimator.h"

#include <algorithm>
#include <cmath>

#include "ormcs/angles.h"

namespace engine {
namespace {

constexpr double kPeakLimit = 10000.0;
constexpr double kHalfCarLength = 2.5;  // m from the centre to the front and rear points
constexpr double kCentreJump = 20.0;    // m; a larger jump is a teleport, not motion

double TowardZero(double v, double d) {
    if (v > 0.0) {
        v -= d;
        return v < 0.0 ? 0.0 : v;
    }
    if (v < 0.0) {
        v += d;
        return v > 0.0 ? 0.0 : v;
    }
    return v;
}

}  // namespace

double PeakHold::Step(double x, double decay, double fallLimit) {
    double out;
    if (x >= 0.0) {
        const double y = x + held1;
        double peak;
        if (direction == 2) {
            peak = held2;
        } else {
            held2 = std::min(y, kPeakLimit);
            peak = held2;
        }
        if (y > peak) {
            held2 = std::min(y, kPeakLimit);
            out = y;
        } else {
            out = std::max(y, peak - fallLimit);
            held2 = TowardZero(held2, decay);
        }
        held1 = TowardZero(held1, decay);
        direction = 2;
    } else {
        const double y = x + held2;
        double peak;
        if (direction == -2) {
            peak = held1;
        } else {
            held1 = std::max(y, -kPeakLimit);
            peak = held1;
        }
        if (y < peak) {
            held1 = std::max(y, -kPeakLimit);
            out = y;
        } else {
            out = std::min(y, peak + fallLimit);
            held1 = TowardZero(held1, decay);
        }
        held2 = TowardZero(held2, decay);
        direction = -2;
    }
    return out;
}

SlideEstimator::Result SlideEstimator::Step(const MotionBlock& m, const BodyBaseSetting& s) {
    Result result;
    const double dt = m.sampleTime - prevTime_;
    if (!(dt > 0.0)) {
        prevTime_ = m.sampleTime;
        return result;
    }
    result.newSample = true;

    if (std::fabs(prevCentreX_ - m.positionX) > kCentreJump ||
        std::fabs(prevCentreZ_ - m.positionZ) > kCentreJump) {
        prevCentreX_ = m.positionX;
        prevCentreZ_ = m.positionZ;
    }
    const double sinH = std::sin(m.heading);
    const double cosH = std::cos(m.heading);
    const double xf = m.positionX + kHalfCarLength * sinH;
    const double zf = m.positionZ + kHalfCarLength * cosH;
    const double xr = m.positionX - kHalfCarLength * sinH;
    const double zr = m.positionZ - kHalfCarLength * cosH;

    const double vf = std::sqrt((xf - prevFrontX_) * (xf - prevFrontX_) +
                                (zf - prevFrontZ_) * (zf - prevFrontZ_)) /
                      dt / 100.0;
    const double vr =
        std::sqrt((xr - prevRearX_) * (xr - prevRearX_) + (zr - prevRearZ_) * (zr - prevRearZ_)) /
        dt / 100.0;
    const double n = ormcs::kPi - prevHeading_;

    const double rdx = xr - prevCentreX_;
    const double rdz = zr - prevCentreZ_;
    const double rearTerm = std::cos(std::atan2(rdz, rdx) - n) * std::sqrt(rdz * rdz + rdx * rdx) /
                            dt * 50.0 * s.BODYBASE_MULTI_4;
    const double fdx = xf - prevCentreX_;
    const double fdz = zf - prevCentreZ_;
    const double frontTerm = std::cos(std::atan2(fdz, fdx) - n) * std::sqrt(fdz * fdz + fdx * fdx) /
                             dt * 50.0 * s.BODYBASE_MULTI_5;

    if (m.turnIndicator > -0.02 && m.turnIndicator < 0.02) {
        integrator_ = 0.0;
    }
    integrator_ = m.turnIntegrand * 5.0 * s.BODYBASE_MULTI_9 + integrator_;

    double z = 0.0;
    if (vr + vf > 0.03 && vf != 0.0) {
        z = (1.0 - vr / vf) * 1000.0 * s.BODYBASE_MULTI_8;
        if (z < 0.0) {
            z = 0.0;
        }
    }
    if (m.turnIndicator > 0.0) {
        z = -z;
    }

    // A divisor of 0 counts as 1.
    const double a = s.BODYBASE_OVER_F != 0.0 ? s.BODYBASE_OVER_F : 1.0;
    const double b = s.BODYBASE_OVER_R != 0.0 ? s.BODYBASE_OVER_R : 1.0;
    const double frontRaw = (integrator_ - z / a) + rearTerm;
    const double rearRaw = (z - integrator_) + z / b + frontTerm;

    result.rear = rearHold_.Step(rearRaw, s.BODYBASE_REAR_MODOSHI, s.BODYBASE_REAR_ZERO);
    result.front = frontHold_.Step(frontRaw, s.BODYBASE_FRONT_MODOSHI, s.BODYBASE_FRONT_ZERO);
    if (m.localVelX == 0.0) {
        result.rear = 0.0;
    }

    prevFrontX_ = xf;
    prevFrontZ_ = zf;
    prevRearX_ = xr;
    prevRearZ_ = zr;
    prevCentreX_ = m.positionX;
    prevCentreZ_ = m.positionZ;
    prevHeading_ = m.heading;
    prevTime_ = m.sampleTime;
    return result;
}

}  // namespace engine
