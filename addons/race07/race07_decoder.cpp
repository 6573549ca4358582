/*
 * Reads fixed offsets of the game's shared-memory block as 32-bit floats and ints and fills the
 * sample's motion and status blocks, negating vertical acceleration and yaw. Status fields the
 * block lacks are set to -1, and the finished sample must pass the shared plausibility check.
 */
#include "race07_decoder.h"

#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::race07 {
namespace {

constexpr std::size_t kEngineSpeed = 24;     // rad/s
constexpr std::size_t kMaxEngineSpeed = 28;  // rad/s
constexpr std::size_t kFuel = 36;
constexpr std::size_t kWaterTemp = 44;
constexpr std::size_t kOilTemp = 48;
constexpr std::size_t kCarSpeed = 56;  // m/s
constexpr std::size_t kLaps = 60;      // int
constexpr std::size_t kLapTime = 68;
constexpr std::size_t kPosition = 80;  // int
constexpr std::size_t kGear = 88;      // int
constexpr std::size_t kPitch = 156;
constexpr std::size_t kYaw = 160;
constexpr std::size_t kRoll = 164;
constexpr std::size_t kAccelX = 168;
constexpr std::size_t kAccelY = 172;
constexpr std::size_t kAccelZ = 176;

// This is 60 / (2 * pi), about 9.549, which turns rad/s into revolutions per minute: 100 rad/s
// gives about 955 rpm.
constexpr double kRadPerSecToRpm = 9.549;

}  // namespace

bool DecodeBlock(ByteView d, PhysicsData& out) {
    // Every offset read below ends at or before kBlockMinBytes (the last, acceleration Z at 176,
    // ends at 180), so this one check covers all reads.
    if (d.size() < kBlockMinBytes)
        return false;
    MotionBlock& m = out.motion;
    // Velocities and wheel rotation stay 0: the block has none, and 0 (not -1) keeps the
    // engine's wheel detection running as it always has for this game.
    m.gX = d.F32(kAccelX);
    m.gY = -static_cast<double>(d.F32(kAccelY));
    m.gZ = d.F32(kAccelZ);
    m.roll = d.F32(kRoll);
    m.pitch = d.F32(kPitch);
    m.yaw = -static_cast<double>(d.F32(kYaw));

    VehicleStatus& s = out.status;
    // Car speed arrives in m/s; 3.6 turns it into km/h, so 10 m/s becomes 36.
    s.speed = 3.6 * d.F32(kCarSpeed);
    s.rpm = kRadPerSecToRpm * d.F32(kEngineSpeed);
    s.gear = d.I32(kGear);
    s.lapCount = d.I32(kLaps);
    s.position = d.I32(kPosition);
    s.waterTemp = d.F32(kWaterTemp);
    s.oilTemp = d.F32(kOilTemp);
    s.fuel = d.F32(kFuel);
    s.boost = s.lapTimeS1 = s.lapTimeS2 = -1.0;
    s.bestLapTimeS1 = s.bestLapTimeS2 = s.runningTime = -1.0;
    s.lapTime = d.F32(kLapTime);
    s.bestLapTime = s.lapTime;
    s.revLimit = kRadPerSecToRpm * d.F32(kMaxEngineSpeed);
    return SampleIsUsable(out);
}

}  // namespace addon::race07
