/// @file physics_data.h
/// @brief The telemetry sample every addon fills (`PhysicsData`) and the direct axis commands
/// (`AxisData`) an addon or outside writer may produce instead.
///
/// These records cross module boundaries by pointer (host <-> addon, host <-> engine library),
/// so their byte layout is fixed: little-endian, naturally aligned, with every padding gap
/// written out as a named member. Do not reorder or resize anything here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Number of doubles in the motion block (bytes 0-359 of a sample).
inline constexpr int kMotionBlockDoubles = 45;
/// Size in bytes of the motion block.
inline constexpr std::size_t kMotionBlockBytes = 360;
/// Size in bytes of the vehicle-status part of a sample.
inline constexpr std::size_t kVehicleStatusBytes = 256;
/// Size in bytes of one whole sample.
inline constexpr std::size_t kPhysicsDataBytes = 616;
/// UTF-16 characters of the vehicle identification name, terminator included.
inline constexpr int kVehicleNameChars = 64;
/// Value an adapter writes into a double it has no source for (where its table says so).
inline constexpr double kPhysicsValueMissing = -1.0;
/// Value an adapter writes into an int it has no source for (where its table says so).
inline constexpr std::int32_t kPhysicsIntMissing = -1;
/// Number of axis commands in `AxisData`.
inline constexpr int kAxisCommandCount = 8;

/// The motion block: 45 doubles the engine averages sample by sample. The engine treats it as
/// `double[45]` (copy it with memcpy); the named members document which slot means what.
/// Fields named `reservedNNN` (NNN = byte offset) are not written by any addon of this suite and
/// stay 0; outside writers of samples may still fill them, and the internal output sends some.
struct MotionBlock {
    double heaveFL;        ///< 0: per-wheel vertical input of the body stage, front left
    double reserved008;    ///< 8: reserved, 0
    double reserved016;    ///< 16: reserved, 0
    double heaveFR;        ///< 24: per-wheel vertical input, front right
    double reserved032;    ///< 32: reserved, 0
    double reserved040;    ///< 40: reserved, 0
    double heaveRL;        ///< 48: per-wheel vertical input, rear left
    double reserved056;    ///< 56: reserved, 0
    double reserved064;    ///< 64: reserved, 0
    double heaveRR;        ///< 72: per-wheel vertical input, rear right
    double reserved080;    ///< 80: reserved, 0
    double reserved088;    ///< 88: reserved, 0
    double reserved096;    ///< 96: reserved, 0
    double reserved104;    ///< 104: reserved, 0
    double reserved112;    ///< 112: reserved, 0
    double reserved120;    ///< 120: reserved, 0
    double reserved128;    ///< 128: reserved, 0
    double positionX;      ///< 136: horizontal world position X, m (base slide estimator)
    double reserved144;    ///< 144: reserved, 0 (sent by the internal output x1000)
    double positionZ;      ///< 152: horizontal world position Z, m (base slide estimator)
    double reserved160;    ///< 160: reserved, 0 (sent by the internal output x1e6)
    double reserved168;    ///< 168: reserved, 0 (sent by the internal output x1e6)
    double reserved176;    ///< 176: reserved, 0 (sent by the internal output x1e6)
    double reserved184;    ///< 184: reserved, 0 (sent by the internal output x1e6)
    double sampleTime;     ///< 192: time stamp, s (base slide estimator)
    double turnIndicator;  ///< 200: sign flips the slide term; within +-0.02 counts as zero
    double turnIntegrand;  ///< 208: integrated while turnIndicator is non-zero
    double heading;        ///< 216: heading angle, rad (base slide estimator)
    double throttle;       ///< 224: accelerator pedal, 0..1
    double brake;          ///< 232: brake pedal, 0..1
    double clutch;         ///< 240: clutch pedal, 0..1
    double steer;          ///< 248: steering input as the game reports it
    double localVelX;      ///< 256: lateral velocity in the car's frame, m/s
    double localVelY;      ///< 264: vertical velocity, m/s
    double localVelZ;      ///< 272: longitudinal velocity, m/s; forward motion is negative
    double gX;             ///< 280: lateral acceleration, m/s^2 (g values x 9.8)
    double gY;             ///< 288: vertical acceleration, m/s^2
    double gZ;             ///< 296: longitudinal acceleration, m/s^2
    double roll;           ///< 304: roll angle, rad
    double pitch;          ///< 312: pitch angle, rad
    double yaw;            ///< 320: heading, rad; averaged by the engine as an angle
    double wheelRotFL;     ///< 328: wheel rotation front left (-1.0 in all four = unavailable)
    double wheelRotFR;     ///< 336: wheel rotation front right
    double wheelRotRL;     ///< 344: wheel rotation rear left
    double wheelRotRR;     ///< 352: wheel rotation rear right
};

/// The vehicle-status part of a sample (`PhysicsData` bytes 360-615), read as it is by the engine
/// (only `gear`) and by the host (`name`, `runningTime`). Offsets below are relative to this
/// record.
struct VehicleStatus {
    double speed;           ///< 0: vehicle speed, km/h
    double rpm;             ///< 8: engine speed, rev/min
    std::int32_t gear;      ///< 16: -1 reverse, 0 neutral, 1.. forward gears
    std::int32_t pad20;     ///< 20: padding, 0
    double waterTemp;       ///< 24: coolant temperature
    double oilTemp;         ///< 32: oil temperature
    double fuel;            ///< 40: fuel in the tank
    double boost;           ///< 48: turbo boost
    std::int32_t lapCount;  ///< 56: laps
    std::int32_t position;  ///< 60: race position
    double lapTime;         ///< 64: current lap time, s
    double lapTimeS1;       ///< 72: current sector 1 time, s
    double lapTimeS2;       ///< 80: current sector 2 time, s
    double bestLapTime;     ///< 88: best lap time, s
    double bestLapTimeS1;   ///< 96: best sector 1 time, s
    double bestLapTimeS2;   ///< 104: best sector 2 time, s
    /// 112: vehicle identification name (car model), zero-terminated, at most 63 characters;
    /// empty when unknown. A change selects other per-vehicle motion settings in the host.
    char16_t name[kVehicleNameChars];
    double revLimit;     ///< 240: rev limit, rev/min
    double runningTime;  ///< 248: s since the car last stood still or left the pit
};

/// One telemetry sample, exactly 616 bytes. Always cleared to zero before it is filled.
struct PhysicsData {
    MotionBlock motion;    ///< 0-359: the 45 averaged doubles
    VehicleStatus status;  ///< 360-615: the vehicle status
};

/// One direct command for one actuator axis (32 bytes); units are those of the actuator frames.
struct AxisCommand {
    std::uint8_t enabled;    ///< 0: 0 = leave this axis alone
    std::uint8_t pad1[3];    ///< 1: padding
    std::int32_t speed;      ///< 4: movement speed
    std::int32_t accel;      ///< 8: acceleration
    std::int32_t decel;      ///< 12: deceleration
    std::uint32_t target;    ///< 16: target position; the engine clips it to the stroke
    std::uint8_t vibration;  ///< 20: vibration on (non-zero) / off
    std::uint8_t pad21[3];   ///< 21: padding
    std::int32_t period;     ///< 24: vibration period, ms
    std::int32_t amplitude;  ///< 28: vibration amplitude
};

/// Direct commands for the eight axes: entry k commands axis number k + 1 (256 bytes).
struct AxisData {
    AxisCommand axis[kAxisCommandCount];
};

// ---- layout checks --------------------------------------------------------------------------

static_assert(sizeof(double) == 8 && sizeof(char16_t) == 2, "records assume IEEE doubles, UTF-16");

static_assert(sizeof(MotionBlock) == kMotionBlockBytes);
static_assert(sizeof(MotionBlock) == kMotionBlockDoubles * sizeof(double));
static_assert(offsetof(MotionBlock, heaveFL) == 0);
static_assert(offsetof(MotionBlock, heaveFR) == 24);
static_assert(offsetof(MotionBlock, heaveRL) == 48);
static_assert(offsetof(MotionBlock, heaveRR) == 72);
static_assert(offsetof(MotionBlock, positionX) == 136);
static_assert(offsetof(MotionBlock, reserved144) == 144);
static_assert(offsetof(MotionBlock, positionZ) == 152);
static_assert(offsetof(MotionBlock, reserved160) == 160);
static_assert(offsetof(MotionBlock, reserved184) == 184);
static_assert(offsetof(MotionBlock, sampleTime) == 192);
static_assert(offsetof(MotionBlock, turnIndicator) == 200);
static_assert(offsetof(MotionBlock, turnIntegrand) == 208);
static_assert(offsetof(MotionBlock, heading) == 216);
static_assert(offsetof(MotionBlock, throttle) == 224);
static_assert(offsetof(MotionBlock, brake) == 232);
static_assert(offsetof(MotionBlock, clutch) == 240);
static_assert(offsetof(MotionBlock, steer) == 248);
static_assert(offsetof(MotionBlock, localVelX) == 256);
static_assert(offsetof(MotionBlock, localVelY) == 264);
static_assert(offsetof(MotionBlock, localVelZ) == 272);
static_assert(offsetof(MotionBlock, gX) == 280);
static_assert(offsetof(MotionBlock, gY) == 288);
static_assert(offsetof(MotionBlock, gZ) == 296);
static_assert(offsetof(MotionBlock, roll) == 304);
static_assert(offsetof(MotionBlock, pitch) == 312);
static_assert(offsetof(MotionBlock, yaw) == 320);
static_assert(offsetof(MotionBlock, wheelRotFL) == 328);
static_assert(offsetof(MotionBlock, wheelRotFR) == 336);
static_assert(offsetof(MotionBlock, wheelRotRL) == 344);
static_assert(offsetof(MotionBlock, wheelRotRR) == 352);

static_assert(sizeof(VehicleStatus) == kVehicleStatusBytes);
static_assert(offsetof(VehicleStatus, speed) == 0);
static_assert(offsetof(VehicleStatus, rpm) == 8);
static_assert(offsetof(VehicleStatus, gear) == 16);
static_assert(offsetof(VehicleStatus, waterTemp) == 24);
static_assert(offsetof(VehicleStatus, oilTemp) == 32);
static_assert(offsetof(VehicleStatus, fuel) == 40);
static_assert(offsetof(VehicleStatus, boost) == 48);
static_assert(offsetof(VehicleStatus, lapCount) == 56);
static_assert(offsetof(VehicleStatus, position) == 60);
static_assert(offsetof(VehicleStatus, lapTime) == 64);
static_assert(offsetof(VehicleStatus, lapTimeS1) == 72);
static_assert(offsetof(VehicleStatus, lapTimeS2) == 80);
static_assert(offsetof(VehicleStatus, bestLapTime) == 88);
static_assert(offsetof(VehicleStatus, bestLapTimeS1) == 96);
static_assert(offsetof(VehicleStatus, bestLapTimeS2) == 104);
static_assert(offsetof(VehicleStatus, name) == 112);
static_assert(offsetof(VehicleStatus, revLimit) == 240);
static_assert(offsetof(VehicleStatus, runningTime) == 248);

static_assert(sizeof(PhysicsData) == kPhysicsDataBytes);
static_assert(offsetof(PhysicsData, motion) == 0);
static_assert(offsetof(PhysicsData, status) == kMotionBlockBytes);

static_assert(sizeof(AxisCommand) == 32);
static_assert(offsetof(AxisCommand, enabled) == 0);
static_assert(offsetof(AxisCommand, speed) == 4);
static_assert(offsetof(AxisCommand, accel) == 8);
static_assert(offsetof(AxisCommand, decel) == 12);
static_assert(offsetof(AxisCommand, target) == 16);
static_assert(offsetof(AxisCommand, vibration) == 20);
static_assert(offsetof(AxisCommand, period) == 24);
static_assert(offsetof(AxisCommand, amplitude) == 28);
static_assert(sizeof(AxisData) == 256);

static_assert(std::is_standard_layout_v<MotionBlock> && std::is_trivially_copyable_v<MotionBlock>);
static_assert(std::is_standard_layout_v<VehicleStatus> &&
              std::is_trivially_copyable_v<VehicleStatus>);
static_assert(std::is_standard_layout_v<PhysicsData> && std::is_trivially_copyable_v<PhysicsData>);
static_assert(std::is_standard_layout_v<AxisCommand> && std::is_trivially_copyable_v<AxisCommand>);
static_assert(std::is_standard_layout_v<AxisData> && std::is_trivially_copyable_v<AxisData>);
