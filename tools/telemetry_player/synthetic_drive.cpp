#include "synthetic_drive.h"

#include <algorithm>
#include <cmath>

#include <ormcs/angles.h>

namespace player {
namespace {

using ormcs::kPi;
constexpr double kG = 9.8;
constexpr double kStep = 0.01;  // s

/// One phase of the drive.
struct Phase {
    double seconds;
    double accel;    ///< m/s^2 wanted
    double yawRate;  ///< rad/s at speed (amplitude for a weave)
    bool weave;      ///< yaw rate follows a sine
    bool lockFront;  ///< front wheels locked (hard braking)
    bool slide;      ///< the rear steps out
    bool pit;        ///< standing in the pit
};

constexpr Phase kPhases[] = {
    {6.0, 0.0, 0.0, false, false, false, true},      // in the pit
    {28.0, 3.2, 0.0, false, false, false, false},    // accelerate through the gears
    {4.0, -11.5, 0.0, false, true, false, false},    // brake hard, fronts lock
    {12.0, 0.2, 0.28, false, false, true, false},    // corner with a slide
    {18.0, 2.6, 0.0, false, false, false, false},    // accelerate again
    {8.0, -6.0, 0.05, false, false, false, false},   // brake, change down
    {34.0, 0.4, 0.35, true, false, false, false},    // twisty section
    {26.0, 1.5, 0.0, false, false, false, false},    // top-speed straight
    {24.0, -3.3, 0.08, false, false, false, false},  // slow down into the pit lane
    {4.0, 0.0, 0.0, false, false, false, true},      // in the pit; the car changes here
};

constexpr double kGearRpmPerKmh[] = {0.0, 120.0, 85.0, 65.0, 52.0, 44.0, 38.0};
constexpr int kTopGear = 6;
const char* const kCars[] = {"demo_gt3", "demo_touring"};

}  // namespace

SyntheticDrive::SyntheticDrive() {
    DriveState s;
    s.inPit = true;
    double phaseStart = 0.0;
    double sinceLapStart = 0.0;
    for (const Phase& p : kPhases) {
        const int steps = static_cast<int>(p.seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            const double t = phaseStart + i * kStep;
            const double previousSpeed = s.speed;
            s.time = t;
            s.inPit = p.pit;
            s.speed = std::clamp(s.speed + p.accel * kStep, 0.0, 78.0);
            const double accel = (s.speed - previousSpeed) / kStep;
            double yawRate = p.weave ? p.yawRate * std::sin(t * 0.9) : p.yawRate;
            if (s.speed < 1.0)
                yawRate = 0.0;
            s.heading = ormcs::WrapAngle(s.heading + yawRate * kStep);
            s.longitudinalG = accel / kG;
            s.lateralG = s.speed * yawRate / kG;
            s.verticalG = 1.0 + 0.04 * std::sin(t * 13.0) * std::min(1.0, s.speed / 20.0);
            s.verticalVelocity = 0.05 * std::cos(t * 13.0) * std::min(1.0, s.speed / 20.0);
            // A slide builds up and dies away over the phase.
            const double slideShape = p.slide ? std::sin(kPi * i / steps) : 0.0;
            s.lateralVelocity = 0.02 * s.speed * yawRate + 0.18 * s.speed * slideShape;
            s.pitch = -0.012 * s.longitudinalG;
            s.roll = 0.02 * s.lateralG;
            s.steer = std::clamp(yawRate * 2.5 - 0.6 * slideShape, -1.0, 1.0);
            const double c = std::cos(s.heading);
            const double sn = std::sin(s.heading);
            s.worldX += (s.speed * c - s.lateralVelocity * sn) * kStep;
            s.worldZ += (s.speed * sn + s.lateralVelocity * c) * kStep;

            for (double& w : s.wheelSpeed)
                w = s.speed;
            if (p.lockFront && i > steps / 5 && i < steps * 4 / 5) {
                s.wheelSpeed[0] = s.wheelSpeed[1] = 0.25 * s.speed;
                s.wheelSpeed[2] = s.wheelSpeed[3] = 0.7 * s.speed;
            }
            if (p.slide)
                s.wheelSpeed[2] = s.wheelSpeed[3] = s.speed * (1.0 + 0.25 * slideShape);

            // Gears: up above 7600 rpm, down below 3600, neutral when parked.
            if (p.pit && s.speed == 0.0) {
                s.gear = 0;
            } else {
                if (s.gear == 0)
                    s.gear = 1;
                const double kmh = s.speed * 3.6;
                if (s.gear < kTopGear && kmh * kGearRpmPerKmh[s.gear] > 7600.0)
                    ++s.gear;
                if (s.gear > 1 && kmh * kGearRpmPerKmh[s.gear] < 3600.0)
                    --s.gear;
            }
            const double kmh = s.speed * 3.6;
            s.rpm = s.gear == 0 ? 900.0 : std::max(900.0, kmh * kGearRpmPerKmh[s.gear]);
            s.throttle = accel > 0.05 ? std::min(1.0, accel / 3.5) : (p.pit ? 0.0 : 0.08);
            s.brake = accel < -0.05 ? std::min(1.0, -accel / 11.0) : 0.0;
            s.clutch = s.gear == 0 ? 1.0 : 0.0;
            s.boost = 0.9 * s.throttle;
            s.fuel = std::max(0.0, s.fuel - 0.00002 * s.rpm * kStep);
            s.waterTemp = 85.0 + 5.0 * s.throttle;
            s.oilTemp = 95.0 + 8.0 * s.throttle;

            // Laps: one every 60 s of driving out of the pit.
            if (!p.pit) {
                sinceLapStart += kStep;
                s.lapTime = sinceLapStart;
                if (sinceLapStart >= 60.0) {
                    ++s.lap;
                    s.bestLapTime = s.bestLapTime == 0.0 ? sinceLapStart
                                                         : std::min(s.bestLapTime, sinceLapStart);
                    sinceLapStart = 0.0;
                    s.position = std::max(1, s.position - 1);
                }
            }
            s.carName = kCars[0];
            samples_.push_back(s);
        }
        phaseStart += steps * kStep;
    }
}

double SyntheticDrive::loopSeconds() const {
    return samples_.size() * kStep;
}

DriveState SyntheticDrive::At(double seconds) const {
    const double loop = loopSeconds();
    const double t = seconds < 0.0 ? 0.0 : seconds;
    const auto lapOfLoop = static_cast<long long>(t / loop);
    auto index = static_cast<std::size_t>((t - lapOfLoop * loop) / kStep);
    index = std::min(index, samples_.size() - 1);
    DriveState s = samples_[index];
    s.time = t;
    // Every pass of the loop drives the other car: the name changes while parked in the pit.
    s.carName = kCars[lapOfLoop % 2];
    s.lap += static_cast<int>(lapOfLoop) * samples_.back().lap;
    return s;
}

}  // namespace player
