#pragma once

#include "ormcs/physics_data.h"
#include "ormcs/setting_data.h"

namespace engine {

/// Peak hold of one base output: follows a rising raw value, holds the peak and lets the output
/// fall by at most a fixed amount per step while the held values decay toward zero.
struct PeakHold {
    double held1 = 0.0;  ///< held value of the negative side
    double held2 = 0.0;  ///< held value of the positive side
    int direction = 0;   ///< 2 after a non-negative input, -2 after a negative one

    /// One step with raw value @p x, decay @p decay and fall limit @p fallLimit.
    double Step(double x, double decay, double fallLimit);
};

/// Estimates how far the car's front and rear slide sideways from successive world positions,
/// for the rear-front slide mode of the base stage.
class SlideEstimator {
  public:
    /// Output of one call.
    struct Result {
        bool newSample = false;  ///< false when the time stamp did not advance
        double front = 0.0;      ///< front output (peak-held)
        double rear = 0.0;       ///< rear output (peak-held)
    };

    /// Runs the estimator on the raw sample @p m with the gains of @p s.
    Result Step(const MotionBlock& m, const BodyBaseSetting& s);

  private:
    double prevTime_ = 0.0;
    double prevCentreX_ = 0.0;
    double prevCentreZ_ = 0.0;
    double prevFrontX_ = 0.0;
    double prevFrontZ_ = 0.0;
    double prevRearX_ = 0.0;
    double prevRearZ_ = 0.0;
    double prevHeading_ = 0.0;
    double integrator_ = 0.0;
    PeakHold rearHold_;
    PeakHold frontHold_;
};

}  // namespace engine
