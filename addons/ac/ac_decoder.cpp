/*
 * Reads fixed offsets from copies of the three game pages into a motion block and a vehicle
 * status, once each page is long enough for the furthest offset read from it. World velocity is
 * turned into the car's frame by the heading. A seconds-since-pit figure comes from the caller's
 * millisecond tick and a pit reference that the caller keeps between calls. Every load goes
 * through the unchecked At, so the length check in DecodePages must stay ahead of all of them.
 */
#include "ac_decoder.h"

#include <cmath>

#include <platform/text.h>

#include <ormcs/angles.h>
#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::ac {
namespace {

// Physics page.
constexpr std::size_t kGas = 4;
constexpr std::size_t kBrake = 8;
constexpr std::size_t kFuel = 12;
constexpr std::size_t kGear = 16;  // int: 0 reverse, 1 neutral, 2 first
constexpr std::size_t kRpm = 20;   // int
constexpr std::size_t kSteer = 24;
constexpr std::size_t kSpeedKmh = 28;
constexpr std::size_t kVelocityX = 32;  // world frame, m/s
constexpr std::size_t kVelocityZ = 40;
constexpr std::size_t kAccGX = 44;
constexpr std::size_t kAccGY = 48;
constexpr std::size_t kAccGZ = 52;
constexpr std::size_t kWheelAngularSpeed = 104;  // FL FR RL RR, rad/s
constexpr std::size_t kHeading = 208;
constexpr std::size_t kPitch = 212;
constexpr std::size_t kRoll = 216;
constexpr std::size_t kTurboBoost = 276;
constexpr std::size_t kClutch = 364;
// Graphics page.
constexpr std::size_t kCompletedLaps = 132;
constexpr std::size_t kPosition = 136;
constexpr std::size_t kCurrentLapMs = 140;
constexpr std::size_t kBestLapMs = 148;
constexpr std::size_t kIsInPit = 160;
// Static page.
constexpr std::size_t kCarModel = 68;  // UTF-16[33]
constexpr std::size_t kCarModelChars = 33;
constexpr std::size_t kMaxRpm = 412;

constexpr double kG = 9.8;

}  // namespace

bool DecodePages(ByteView physics, ByteView graphics, ByteView statics, std::uint32_t nowMs,
                 PitState& state, PhysicsData& out) {
    // Each minimum is the last offset read plus four bytes: clutch at 364 gives 368, the pit flag
    // at 160 gives 164, and max RPM at 412 gives 416. Reading a new offset beyond these needs the
    // matching minimum raised.
    if (physics.size() < kPhysicsMinBytes || graphics.size() < kGraphicsMinBytes ||
        statics.size() < kStaticMinBytes) {
        return false;
    }

    // World velocity into the car's frame, unless the heading is not a plain angle.
    const double b = -static_cast<double>(physics.F32(kVelocityX));
    const double c = physics.F32(kVelocityZ);
    const double h = physics.F32(kHeading);
    double bRot = b;
    double cRot = c;
    // A NaN or out-of-range heading fails this test, and the velocity is used unrotated. Example:
    // h = pi/2, b = 1, c = 0 gives bRot = 0 and cRot = 1, so localVelZ becomes -1.
    if (h >= -ormcs::kPi && h <= ormcs::kPi) {
        bRot = std::cos(h) * b - std::sin(h) * c;
        cRot = std::cos(h) * c + std::sin(h) * b;
    }

    const std::int32_t inPit = graphics.I32(kIsInPit);
    // Only the value 1 moves the reference; while it stays 1, the span below is zero.
    if (inPit == 1)
        state.pitReferenceMs = nowMs;
    // Unsigned 32-bit difference, so a wrapped tick counter still gives the right span.
    const double sincePit = static_cast<std::uint32_t>(nowMs - state.pitReferenceMs) / 1000.0;

    MotionBlock& m = out.motion;
    m.throttle = physics.F32(kGas);
    m.brake = physics.F32(kBrake);
    m.clutch = physics.F32(kClutch);
    m.steer = physics.F32(kSteer);
    m.localVelX = -bRot;
    m.localVelY = 0.0;
    m.localVelZ = -cRot;
    // Scaled by 9.8 into m/s^2, so 1.5 g gives 14.7.
    m.gX = kG * physics.F32(kAccGX);
    m.gY = kG * physics.F32(kAccGY);
    m.gZ = -kG * physics.F32(kAccGZ);
    m.roll = -static_cast<double>(physics.F32(kRoll));
    m.pitch = physics.F32(kPitch);
    m.yaw = -h;
    m.wheelRotFL = physics.F32(kWheelAngularSpeed);
    m.wheelRotFR = physics.F32(kWheelAngularSpeed + 4);
    m.wheelRotRL = physics.F32(kWheelAngularSpeed + 8);
    m.wheelRotRR = physics.F32(kWheelAngularSpeed + 12);

    VehicleStatus& s = out.status;
    s.speed = physics.F32(kSpeedKmh);
    s.rpm = physics.I32(kRpm);
    // Wrapping subtraction: a garbage gear of INT_MIN must not overflow.
    s.gear = static_cast<std::int32_t>(static_cast<std::uint32_t>(physics.I32(kGear)) - 1u);
    s.waterTemp = -1.0;
    s.oilTemp = sincePit;
    s.fuel = physics.F32(kFuel);
    s.boost = physics.F32(kTurboBoost);
    s.lapCount = graphics.I32(kCompletedLaps);
    s.position = graphics.I32(kPosition);
    s.lapTime = graphics.I32(kCurrentLapMs) / 1000.0;
    s.lapTimeS1 = inPit;
    s.lapTimeS2 = -1.0;
    s.bestLapTime = graphics.I32(kBestLapMs) / 1000.0;
    s.bestLapTimeS1 = -1.0;
    s.bestLapTimeS2 = -1.0;
    char16_t model[kCarModelChars];
    for (std::size_t i = 0; i < kCarModelChars; ++i) {
        // The 33 units run from byte 68 to byte 134, which the static page minimum covers.
        model[i] = statics.At<char16_t>(kCarModel + 2 * i);
    }
    platform::CopyToFixed(s.name, platform::FixedView(model));
    s.revLimit = statics.I32(kMaxRpm);
    s.runningTime = sincePit;
    // The pit state has already been written at this point, even when this check fails.
    return SampleIsUsable(out);
}

}  // namespace addon::ac
