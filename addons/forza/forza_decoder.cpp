#include "forza_decoder.h"

#include <string>

#include "sample_plausibility.h"
#include "sample_rules.h"

namespace addon::forza {
namespace {

// Byte offsets in the data-out datagram (32-bit little-endian floats, car frame).
constexpr std::size_t kAccelX = 20;
constexpr std::size_t kAccelY = 24;
constexpr std::size_t kAccelZ = 28;
constexpr std::size_t kVelX = 32;
constexpr std::size_t kVelY = 36;
constexpr std::size_t kVelZ = 40;
constexpr std::size_t kYaw = 56;
constexpr std::size_t kPitch = 60;
constexpr std::size_t kRoll = 64;
constexpr std::size_t kWheelFL = 100;
constexpr std::size_t kWheelFR = 104;
constexpr std::size_t kWheelRL = 108;
constexpr std::size_t kWheelRR = 112;
constexpr std::size_t kCarOrdinal = 212;  ///< int32: the car's number in the game; 0 = none

/// The car's name for per-car motions: "car <ordinal>" ("car 2010"), empty without a car.
void NameTheCar(ByteView d, VehicleStatus& s) {
    const std::int32_t ordinal = d.I32(kCarOrdinal);
    if (ordinal <= 0)
        return;
    const std::string name = "car " + std::to_string(ordinal);
    for (std::size_t i = 0; i < name.size() && i + 1 < kVehicleNameChars; ++i)
        s.name[i] = static_cast<char16_t>(name[i]);
}

double Neg(float v) {
    return -static_cast<double>(v);
}

}  // namespace

bool DecodeDatagram(ByteView d, PhysicsData& out) {
    if (d.size() < kMotionPartBytes)
        return false;
    MotionBlock& m = out.motion;
    m.localVelX = Neg(d.F32(kVelX));
    m.localVelY = d.F32(kVelY);
    m.localVelZ = Neg(d.F32(kVelZ));
    m.gX = Neg(d.F32(kAccelX));
    m.gY = d.F32(kAccelY);
    m.gZ = Neg(d.F32(kAccelZ));
    m.roll = Neg(d.F32(kRoll));
    m.pitch = Neg(d.F32(kPitch));
    m.yaw = Neg(d.F32(kYaw));
    m.wheelRotFL = d.F32(kWheelFL);
    m.wheelRotFR = d.F32(kWheelFR);
    m.wheelRotRL = d.F32(kWheelRL);
    m.wheelRotRR = d.F32(kWheelRR);
    NameTheCar(d, out.status);
    return SampleIsUsable(out);
}

}  // namespace addon::forza
