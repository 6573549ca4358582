#include "f1_decoder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include <ormcs/angles.h>
#include "exe_name.h"
#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::f1 {
namespace {

constexpr double kG = 9.8;
constexpr double kMsToKmh = 3.6;

/// Where the fields of the motion packet lie in one year's format.
struct MotionFormat {
    std::uint16_t year;
    std::size_t headerBytes;
    std::size_t versionByte;
    std::size_t idByte;
    std::size_t playerIndexByte;
    std::uint8_t cars;
    std::size_t wheelSpeeds;    ///< RL, RR, FL, FR floats of the player's car
    std::size_t localVelocity;  ///< X, Y, Z floats of the player's car
};

// Tried in this order; the first header that fits decides the datagram.
constexpr MotionFormat kFormats[] = {
    {2021, 24, 4, 5, 22, 22, 1392, 1424},
    {2020, 24, 4, 5, 22, 22, 1392, 1424},
    {2019, 23, 4, 5, 22, 20, 1271, 1303},
    {2018, 21, 2, 3, 20, 20, 1269, 1301},
};

constexpr std::size_t kCarMotionBytes = 60;
constexpr std::size_t kCarGLateral = 36;
constexpr std::size_t kCarGLongitudinal = 40;
constexpr std::size_t kCarGVertical = 44;
constexpr std::size_t kCarYaw = 48;
constexpr std::size_t kCarPitch = 52;
constexpr std::size_t kCarRoll = 56;

// The player's car in the 2020 and 2021 car telemetry and participants packets.
constexpr std::uint8_t kParticipantsId = 4;
constexpr std::uint8_t kCarTelemetryId = 6;
constexpr std::size_t kTelemetrySpeed = 0;     ///< uint16, km/h
constexpr std::size_t kTelemetryGear = 15;     ///< int8: -1 reverse, 0 neutral
constexpr std::size_t kTelemetryRpm = 16;      ///< uint16
constexpr std::size_t kParticipantsFirst = 1;  ///< after the active-car count

/// Record lengths of the two packets, per format (2021 added a field to each record).
struct CarRecords {
    std::uint16_t year;
    std::size_t telemetryBytes;
    std::size_t participantBytes;
    std::size_t teamIdByte;  ///< inside a participant record
};
constexpr CarRecords kCarRecords[] = {{2020, 58, 54, 2}, {2021, 60, 56, 3}};

enum class HeaderMatch { None, Motion, OtherPacket };

HeaderMatch MatchHeader(ByteView d, const MotionFormat& f) {
    if (d.size() < f.headerBytes)
        return HeaderMatch::None;
    if (d.U16(0) != f.year)
        return HeaderMatch::None;
    if (d.U8(f.versionByte) < 1)
        return HeaderMatch::None;
    if (d.U8(f.playerIndexByte) >= f.cars)
        return HeaderMatch::None;
    return d.U8(f.idByte) == 0 ? HeaderMatch::Motion : HeaderMatch::OtherPacket;
}

bool DecodeMotion(ByteView d, const MotionFormat& f, PhysicsData& out) {
    const std::size_t car = f.headerBytes + kCarMotionBytes * d.U8(f.playerIndexByte);
    // A motion packet cut short is dropped rather than read past its end: the receive buffer
    // behind it would still hold an older datagram's bytes.
    if (!d.Has(f.localVelocity, 12) || !d.Has(car, kCarMotionBytes))
        return false;

    MotionBlock& m = out.motion;
    m.localVelX = d.F32(f.localVelocity);
    m.localVelY = d.F32(f.localVelocity + 4);
    m.localVelZ = -static_cast<double>(d.F32(f.localVelocity + 8));
    m.gX = kG * d.F32(car + kCarGLateral);
    m.gY = kG * d.F32(car + kCarGVertical);
    m.gZ = -kG * d.F32(car + kCarGLongitudinal);
    m.roll = d.F32(car + kCarRoll);
    m.pitch = -static_cast<double>(d.F32(car + kCarPitch));
    m.yaw = d.F32(car + kCarYaw);
    m.wheelRotRL = kMsToKmh * d.F32(f.wheelSpeeds);
    m.wheelRotRR = kMsToKmh * d.F32(f.wheelSpeeds + 4);
    m.wheelRotFL = kMsToKmh * d.F32(f.wheelSpeeds + 8);
    m.wheelRotFR = kMsToKmh * d.F32(f.wheelSpeeds + 12);
    return SampleIsUsable(out);
}

/// Takes the player's speed, gear and engine rate or team from a 2020/2021 packet of another id.
void TakePlayerCar(ByteView d, const MotionFormat& f, PlayerCar& car) {
    const CarRecords* records = nullptr;
    for (const CarRecords& r : kCarRecords)
        records = r.year == f.year ? &r : records;
    if (records == nullptr)
        return;
    const std::size_t player = d.U8(f.playerIndexByte);
    const std::uint8_t id = d.U8(f.idByte);
    if (id == kCarTelemetryId) {
        const std::size_t at = f.headerBytes + records->telemetryBytes * player;
        if (!d.Has(at, records->telemetryBytes))
            return;
        car.speedKmh = d.U16(at + kTelemetrySpeed);
        car.gear = static_cast<std::int8_t>(d.U8(at + kTelemetryGear));
        car.rpm = d.U16(at + kTelemetryRpm);
        car.haveTelemetry = true;
    } else if (id == kParticipantsId) {
        const std::size_t at =
            f.headerBytes + kParticipantsFirst + records->participantBytes * player;
        if (!d.Has(at, records->participantBytes))
            return;
        const std::string team = "team " + std::to_string(d.U8(at + records->teamIdByte));
        char16_t name[kVehicleNameChars] = {};
        for (std::size_t i = 0; i < team.size() && i + 1 < kVehicleNameChars; ++i)
            name[i] = static_cast<char16_t>(team[i]);
        std::copy(std::begin(name), std::end(name), car.name);
    }
}

void GivePlayerCar(const PlayerCar& car, PhysicsData& out) {
    if (car.haveTelemetry) {
        out.status.speed = car.speedKmh;
        out.status.gear = car.gear;
        out.status.rpm = car.rpm;
    }
    std::copy(std::begin(car.name), std::end(car.name), out.status.name);
}

// Older datagram: float k at byte 4k.
enum OldFloat : std::size_t {
    kTime = 0,
    kLapTime = 1,
    kSpeed = 7,
    kVelX = 8,
    kVelY = 9,
    kVelZ = 10,
    kRightX = 11,
    kRightY = 12,
    kRightZ = 13,
    kForwardY = 15,
    kWheelRL = 25,
    kWheelRR = 26,
    kWheelFL = 27,
    kWheelFR = 28,
    kGear = 33,
    kGLateral = 34,
    kGLongitudinal = 35,
    kLap = 36,
    kEngineRate = 37,
};

float OldF(ByteView d, std::size_t index) {
    return d.F32(4 * index);
}

/// A component of a unit vector, for asin/acos. Rounding in the game can put a component a hair
/// beyond +-1, which would make the angle NaN and lose the sample, so values up to 1.01 are
/// clamped. Anything further out (NaN, infinity, 1e30) is no unit vector: clamping it would turn
/// garbage into a plausible angle, so it gives NaN and the datagram no sample.
double ClampUnit(float v) {
    constexpr double kRoundingSlack = 1.01;
    if (!(std::fabs(v) <= kRoundingSlack))
        return std::numeric_limits<double>::quiet_NaN();
    return std::clamp(static_cast<double>(v), -1.0, 1.0);
}

bool DecodeOld(ByteView d, const GameRules& rules, LapState& state, PhysicsData& out) {
    const float lapTime = OldF(d, kLapTime);
    if (rules.wrcGenerations && lapTime <= 0.0f)
        return false;

    const float time = OldF(d, kTime);
    const float vx = OldF(d, kVelX);
    const float vy = OldF(d, kVelY);
    const float vz = OldF(d, kVelZ);
    const float rightX = OldF(d, kRightX);
    const float rightY = OldF(d, kRightY);
    const float rightZ = OldF(d, kRightZ);
    const float forwardY = OldF(d, kForwardY);

    // Heading from the car's right-pointing unit vector, then slip between heading and travel.
    // Only the sign of the Z component counts, but it is checked like the others: garbage there
    // would turn the heading round and with it the slip.
    if (std::isnan(ClampUnit(rightZ)))
        return false;
    double heading = std::acos(-ClampUnit(rightX));
    if (rightZ < 0.0f)
        heading = -heading;
    const double yaw = ormcs::WrapAngle(heading - ormcs::kPi / 2.0);
    const float v = std::sqrt(vx * vx + vz * vz);
    const double travel = std::atan2(-static_cast<double>(vz), static_cast<double>(vx));
    const double slip = ormcs::ShortestAngleDiff(yaw, travel);

    const std::optional<std::int32_t> lap = TruncateToInt(OldF(d, kLap));
    const std::optional<std::int32_t> gearRaw =
        TruncateToInt(rules.gearMinusOne ? static_cast<double>(OldF(d, kGear)) - 1.0
                                         : static_cast<double>(OldF(d, kGear)));
    if (!lap || !gearRaw)
        return false;

    // Best lap bookkeeping, worked out on copies and kept only if the sample is used.
    LapState next = state;
    if (next.previousLap > *lap) {
        next.bestLap = -1.0;  // lap counter went back: a new session
    } else if (next.bestLap < 0.0 && *lap > 0) {
        next.bestLap = next.previousLapTime;
    } else if (*lap > next.previousLap && next.bestLap > next.previousLapTime) {
        next.bestLap = next.previousLapTime;
    }
    if (vx == 0.0f && vy == 0.0f && vz == 0.0f)
        next.stationaryReference = time;

    MotionBlock& m = out.motion;
    VehicleStatus& s = out.status;
    m.localVelX = std::sin(slip) * v;
    m.localVelY = 0.0;
    m.localVelZ = -std::cos(slip) * v;
    m.gX = kG * OldF(d, kGLateral);
    m.gY = 0.0;
    m.gZ = -kG * OldF(d, kGLongitudinal);
    m.roll = -std::asin(ClampUnit(rightY));
    m.pitch = std::asin(ClampUnit(forwardY));
    m.yaw = yaw;
    m.wheelRotFL = kMsToKmh * OldF(d, kWheelFL);
    m.wheelRotFR = kMsToKmh * OldF(d, kWheelFR);
    m.wheelRotRL = kMsToKmh * OldF(d, kWheelRL);
    m.wheelRotRR = kMsToKmh * OldF(d, kWheelRR);

    MarkStatusMissing(s);
    s.speed =
        rules.wrcGenerations ? static_cast<double>(OldF(d, kSpeed)) : kMsToKmh * OldF(d, kSpeed);
    s.gear = *gearRaw;
    s.lapTime = lapTime;
    s.bestLapTime = next.bestLap;
    s.lapCount = *lap;
    s.runningTime = time - next.stationaryReference;
    if (d.size() >= kOldFormatRpmBytes)
        s.rpm = 10.0 * OldF(d, kEngineRate);

    if (!SampleIsUsable(out))
        return false;

    next.previousLap = *lap;
    next.previousLapTime = lapTime;
    state = next;
    return true;
}

}  // namespace

GameRules RulesForExe(const char16_t* exeName) {
    GameRules rules;
    rules.wrcGenerations = ExeNameIs(exeName, u"WRCG.exe");
    rules.gearMinusOne =
        ExeNameIsOneOf(exeName, {u"F1_2010.exe", u"F1_2011.exe", u"F1_2012.exe", u"F1_2013.exe",
                                 u"F1_2014.exe", u"F1_2015.exe", u"F1_2016.exe", u"F1_2017.exe",
                                 u"F1_2018.exe", u"F1_2019.exe", u"F1_2019_dx12.exe"});
    return rules;
}

bool DecodeDatagram(ByteView datagram, const GameRules& rules, LapState& state, PhysicsData& out) {
    PlayerCar ignored;
    return DecodeDatagram(datagram, rules, state, ignored, out);
}

bool DecodeDatagram(ByteView datagram, const GameRules& rules, LapState& state, PlayerCar& car,
                    PhysicsData& out) {
    for (const MotionFormat& format : kFormats) {
        switch (MatchHeader(datagram, format)) {
            case HeaderMatch::None:
                continue;
            case HeaderMatch::OtherPacket:
                // Another packet type of a known year: never the older format.
                TakePlayerCar(datagram, format, car);
                return false;
            case HeaderMatch::Motion: {
                if (!DecodeMotion(datagram, format, out))
                    return false;
                // A damaged telemetry packet must not cost the motion: its values are left
                // out when they would make the sample implausible.
                PhysicsData withCar = out;
                GivePlayerCar(car, withCar);
                if (SampleIsUsable(withCar))
                    out = withCar;
                return true;
            }
        }
    }
    if (datagram.size() < kOldFormatMinBytes)
        return false;
    return DecodeOld(datagram, rules, state, out);
}

}  // namespace addon::f1
