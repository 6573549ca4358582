#include "synthetic_drive.h"

#include <algorithm>
#include <cmath>

#include <ormcs/angles.h>

namespace player {
namespace {

using ormcs::kPi;
constexpr double kG = 9.8;
constexpr double kStep = 0.01;  // s

/// One phase of the drive. Fields left out are zero: no turn, no effect.
struct Phase {
    double seconds;
    double accel;            ///< m/s^2 wanted on level road
    double yawRate = 0.0;    ///< rad/s at speed, positive turns right; a weave's amplitude
    double weavePeriod = 0;  ///< s; non-zero: the yaw rate swings left and right (esses)
    bool lockFront = false;  ///< front wheels lock in the middle of the phase (hard braking)
    double slide = 0.0;      ///< peak sideways speed / speed of a slide: the rear steps out of
                             ///< the turn and the driver catches it, the car yawing back
    bool pit = false;        ///< in the pit lane or standing in the pit
    bool kerbs = false;      ///< wheels over kerbs: vertical and sideways jolts
    double hill = 0.0;       ///< rad, peak road grade: uphill, over a crest, downhill
};

// The opening shows every kind of motion within its first 20 s (a person watching the rig
// must see it work at once); the rest of the loop keeps changing, so no actuator stands
// still for long outside the pit.
constexpr Phase kPhases[] = {
    // 0 s: standing in the pit, engine running
    {.seconds = 2.0, .accel = 0.0, .pit = true},
    // 2 s: launch through the first gears
    {.seconds = 7.0, .accel = 5.0},
    // 9 s: brake hard, the fronts lock
    {.seconds = 1.6, .accel = -11.5, .lockFront = true},
    // 10.6 s: a tight right-hander
    {.seconds = 2.4, .accel = 1.5, .yawRate = 0.75},
    // 13 s: over the kerb on the way out
    {.seconds = 1.0, .accel = 2.0, .yawRate = 0.2, .kerbs = true},
    // 14 s: a left-hander where the rear steps out and is caught
    {.seconds = 3.5, .accel = 0.8, .yawRate = -0.5, .slide = 0.16},
    // 17.5 s: up over a crest and down
    {.seconds = 3.5, .accel = 2.5, .hill = 0.06},
    // 21 s: a bending straight through the gears
    {.seconds = 10.0, .accel = 2.6, .yawRate = 0.04, .weavePeriod = 8.0},
    // 31 s: brake hard, the fronts lock
    {.seconds = 3.0, .accel = -10.5, .lockFront = true},
    // 34 s: esses
    {.seconds = 9.0, .accel = 0.3, .yawRate = 0.5, .weavePeriod = 4.5},
    // 43 s: kerbs in a chicane
    {.seconds = 2.0, .accel = 0.5, .yawRate = -0.25, .kerbs = true},
    // 45 s: uphill, a crest, downhill
    {.seconds = 12.0, .accel = 1.8, .yawRate = 0.06, .weavePeriod = 9.0, .hill = 0.06},
    // 57 s: brake and change down
    {.seconds = 3.0, .accel = -7.0, .yawRate = 0.05},
    // 60 s: a long right-hander with a slide
    {.seconds = 6.0, .accel = 0.4, .yawRate = 0.32, .slide = 0.14},
    // 66 s: fast bends over rolling road
    {.seconds = 14.0, .accel = 1.6, .yawRate = 0.05, .weavePeriod = 10.0, .hill = 0.05},
    // 80 s: brake and change down
    {.seconds = 4.0, .accel = -6.0, .yawRate = -0.1},
    // 84 s: a twisty section
    {.seconds = 14.0, .accel = 0.4, .yawRate = 0.4, .weavePeriod = 7.0},
    // 98 s: more kerbs
    {.seconds = 2.0, .accel = 0.3, .yawRate = 0.2, .kerbs = true},
    // 100 s: the top-speed straight
    {.seconds = 16.0, .accel = 1.3, .yawRate = 0.03, .weavePeriod = 12.0, .hill = 0.03},
    // 116 s: brake for the last corner
    {.seconds = 3.0, .accel = -9.0},
    // 119 s: the last corner, with a slide
    {.seconds = 5.0, .accel = -0.5, .yawRate = -0.35, .slide = 0.12},
    // 124 s: into the pit lane
    {.seconds = 10.0, .accel = -1.2, .yawRate = 0.12, .weavePeriod = 5.0},
    // 134 s: stop at the pit box
    {.seconds = 6.0, .accel = -2.7, .pit = true},
    // 140 s: standing; the car changes here
    {.seconds = 4.0, .accel = 0.0, .pit = true},
};

constexpr double kGearRpmPerKmh[] = {0.0, 120.0, 85.0, 65.0, 52.0, 44.0, 38.0};
constexpr int kTopGear = 6;
constexpr double kShiftSeconds = 0.15;  // the drive dips while the clutch is out
/// How fast pedals and steering take effect: a phase's acceleration and yaw rate build up
/// (first order, this time constant) instead of jumping from one sample to the next.
constexpr double kOnsetSeconds = 0.12;
const char* const kCars[] = {"demo_gt3", "demo_touring"};

/// The yaw rate of a phase at fraction `u` of it: steady, swinging left and right, or a slide
/// that is caught in its last part, where the car yaws back against the turn.
double PhaseYawRate(const Phase& p, double u) {
    if (p.weavePeriod > 0.0)
        return p.yawRate * std::sin(2.0 * kPi * u * p.seconds / p.weavePeriod);
    if (p.slide > 0.0 && u > 0.6)
        return p.yawRate * (1.0 - 1.8 * (u - 0.6) / 0.4);
    return p.yawRate;
}

}  // namespace

SyntheticDrive::SyntheticDrive() {
    DriveState s;
    s.inPit = true;
    double phaseStart = 0.0;
    double sinceLapStart = 0.0;
    double shiftLeft = 0.0;  // s of a gear change still under way
    double accel = 0.0;      // m/s^2 the car is given, following the phase's
    double yawRate = 0.0;    // rad/s, following the phase's
    for (const Phase& p : kPhases) {
        const int steps = static_cast<int>(p.seconds / kStep + 0.5);
        for (int i = 0; i < steps; ++i) {
            const double t = phaseStart + i * kStep;
            const double u = static_cast<double>(i) / steps;
            const double previousSpeed = s.speed;
            s.time = t;
            s.inPit = p.pit;

            // A hill: the grade rises, turns over a crest and falls again; climbing costs speed.
            const double grade = p.hill * std::sin(2.0 * kPi * u);
            const double gradeRate = p.hill * 2.0 * kPi / p.seconds * std::cos(2.0 * kPi * u);
            double wanted = p.accel - 0.4 * kG * std::sin(grade);
            if (shiftLeft > 0.0 && wanted > 0.0)
                wanted *= 0.2;
            accel += (wanted - accel) * kStep / kOnsetSeconds;
            s.speed = std::clamp(s.speed + accel * kStep, 0.0, 78.0);
            const double actualAccel = (s.speed - previousSpeed) / kStep;

            // Small steering corrections everywhere on track, so the car is never dead still.
            const double wantedYawRate =
                s.speed < 1.0 ? 0.0
                              : PhaseYawRate(p, u) + (p.pit ? 0.0 : 0.015 * std::sin(1.9 * t));
            yawRate += (wantedYawRate - yawRate) * kStep / kOnsetSeconds;
            s.heading = ormcs::WrapAngle(s.heading + yawRate * kStep);

            const double speedShare = std::min(1.0, s.speed / 20.0);
            const double kerb = p.kerbs ? std::sin(2.0 * kPi * 8.0 * t) : 0.0;
            s.longitudinalG = actualAccel / kG;
            s.lateralG = s.speed * yawRate / kG + 0.06 * kerb;
            s.verticalG = 1.0 + 0.04 * std::sin(t * 13.0) * speedShare + 0.35 * kerb +
                          s.speed * gradeRate / kG;
            s.verticalVelocity =
                0.05 * std::cos(t * 13.0) * speedShare + s.speed * std::sin(grade) + 0.08 * kerb;
            // A slide: the rear steps out of the turn (the car points further into it than it
            // travels), builds up and dies away over the phase.
            const double slideShape = p.slide > 0.0 ? std::sin(kPi * u) : 0.0;
            const double outward = p.yawRate >= 0.0 ? -1.0 : 1.0;
            s.lateralVelocity = 0.02 * s.speed * yawRate + outward * p.slide * s.speed * slideShape;
            // Nose up over a rise and when speeding up, down when braking.
            s.pitch = grade + 0.012 * s.longitudinalG;
            s.roll = 0.02 * s.lateralG + 0.015 * kerb;
            s.steer = std::clamp(yawRate * 2.5 + outward * 0.6 * slideShape, -1.0, 1.0);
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
            if (p.slide > 0.0)
                s.wheelSpeed[2] = s.wheelSpeed[3] = s.speed * (1.0 + 0.25 * slideShape);

            // Gears: up above 7600 rpm, down below 3600, neutral when parked.
            shiftLeft = std::max(0.0, shiftLeft - kStep);
            if (p.pit && s.speed == 0.0) {
                s.gear = 0;
            } else {
                if (s.gear == 0)
                    s.gear = 1;
                const double kmh = s.speed * 3.6;
                if (s.gear < kTopGear && kmh * kGearRpmPerKmh[s.gear] > 7600.0) {
                    ++s.gear;
                    shiftLeft = kShiftSeconds;
                }
                if (s.gear > 1 && kmh * kGearRpmPerKmh[s.gear] < 3600.0)
                    --s.gear;
            }
            const double kmh = s.speed * 3.6;
            s.rpm = s.gear == 0 ? 900.0 : std::max(900.0, kmh * kGearRpmPerKmh[s.gear]);
            s.throttle =
                actualAccel > 0.05 ? std::min(1.0, actualAccel / 3.5) : (p.pit ? 0.0 : 0.08);
            s.brake = actualAccel < -0.05 ? std::min(1.0, -actualAccel / 11.0) : 0.0;
            s.clutch = s.gear == 0 || shiftLeft > 0.0 ? 1.0 : 0.0;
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
