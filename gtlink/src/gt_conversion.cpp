#include "gt_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace gtlink {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector stays zero: a packet without a road normal (or with the car's axis along it)
// gives zero road terms instead of a division by zero.
Vec Normalized(const Vec& v) {
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0.0))
        return {};
    return {v.x / length, v.y / length, v.z / length};
}

// Rotation matrix of the quaternion (x, y, z, w), row by row.
struct Rotation {
    Vec row[3];
};

Rotation RotationOf(double x, double y, double z, double w) {
    Rotation r;
    r.row[0] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)};
    r.row[1] = {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)};
    r.row[2] = {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)};
    return r;
}

// R(q*)·v: the conjugate rotates by the transpose, which takes world vectors into the car's frame.
Vec ToCarFrame(const Rotation& r, const Vec& v) {
    return {r.row[0].x * v.x + r.row[1].x * v.y + r.row[2].x * v.z,
            r.row[0].y * v.x + r.row[1].y * v.y + r.row[2].y * v.z,
            r.row[0].z * v.x + r.row[1].z * v.y + r.row[2].z * v.z};
}

// The angles go through single precision, as the record's consumers were tuned with.
double Single(double v) {
    return static_cast<double>(static_cast<float>(v));
}

Vec VecOf(const float v[3]) {
    return {v[0], v[1], v[2]};
}

}  // namespace

bool ComputeRecord(const Packet& p, const float previousVelocity[3], double dt,
                   GtMotionRecord& out) {
    GtMotionRecord rec = out;
    const double x = p.rotation[0], y = p.rotation[1], z = p.rotation[2], w = p.rotation[3];
    const Rotation r = RotationOf(x, y, z, w);

    const Vec v = VecOf(p.velocity);
    const Vec prev = VecOf(previousVelocity);
    const Vec a{(v.x - prev.x) / dt, (v.y - prev.y) / dt, (v.z - prev.z) / dt};
    const Vec localV = ToCarFrame(r, v);
    const Vec localA = ToCarFrame(r, a);
    rec.localVelocity[0] = -localV.x;
    rec.localVelocity[1] = -localV.y;
    rec.localVelocity[2] = localV.z;
    rec.localAcceleration[0] = -localA.x;
    rec.localAcceleration[1] = -localA.y;
    rec.localAcceleration[2] = localA.z;

    // The pitch is degenerate (cosine 0) exactly when its sine saturates: roll and yaw then
    // share one axis and are taken from the alternative formula.
    const double pitchSine = -2 * (z * y - x * w);
    const bool pitchDegenerate = std::abs(pitchSine) >= 1.0;
    rec.pitch = Single(std::asin(std::clamp(pitchSine, -1.0, 1.0)));
    if (pitchDegenerate) {
        rec.roll = 0.0;
        rec.yaw = Single(std::atan2(w * y - x * z, 0.5 - y * y - z * z));
    } else {
        rec.roll = Single(-std::atan2(w * z + x * y, 0.5 - z * z - x * x));
        rec.yaw = Single(std::atan2(w * y + x * z, 0.5 - x * x - y * y));
    }

    for (int i = 0; i < 4; ++i) {
        rec.packetA4[i] = p.fA4[i];
        rec.packetB4Doubled[i] = 2.0 * p.fB4[i];
        rec.packetC4[i] = p.fC4[i];
        rec.packetD4[i] = p.fC4[4 + i];
        rec.packet60[i] = p.f60[i];
        rec.packetE4[i] = p.fC4[8 + i];
    }
    rec.packet3C = p.f3C;
    rec.packet5C = p.f5C;
    rec.packet58 = p.f58;
    rec.packet50 = p.f50;
    rec.speedKmh = static_cast<double>(p.f4C) * 3.6;
    // Gear nibble 0 is sent while shifting: the previous gear stays. 15 means neutral.
    const int nibble = p.gearByte & 0x0F;
    if (nibble == 15) {
        rec.gear = 0;
    } else if (nibble != 0) {
        rec.gear = nibble;
    }
    rec.always2 = 2;
    rec.packetF4 = p.fF4;
    rec.packetByte92 = p.byte92;
    rec.packetByte91 = p.byte91;
    rec.packetF8 = p.fF8;
    rec.packet3CAgain = p.f3C;
    for (int i = 0; i < 10; ++i)
        rec.packetFC[i] = p.fFC[i];
    rec.packetWord8A = p.word8A;

    // The road plane in the car's terms. The along-the-car tilt is the angle between the road
    // normal and the car's vertical: its sine is row 2 of R(q) dotted with n, whose z entry is
    // 1 - 2(x^2 + y^2); the other two entries are the x and y terms written out below.
    const Vec n = Normalized(VecOf(p.roadNormal));
    const Vec forward{r.row[0].z, r.row[1].z, r.row[2].z};  // R(q)·(0, 0, 1)
    const Vec side = Normalized(Cross(n, forward));
    const double t = 1 - 2 * (x * x + y * y);
    const double tiltSine = -(n.x * 2 * (x * z - w * y) + n.y * 2 * (y * z + w * x) + n.z * t);
    const bool tiltDegenerate = std::abs(tiltSine) >= 1.0;
    rec.roadPitch = Single(std::asin(std::clamp(tiltSine, -1.0, 1.0)));
    rec.roadRoll = tiltDegenerate ? 0.0 : Single(-std::atan2(Dot(r.row[0], n), Dot(r.row[1], n)));
    rec.sideAcceleration = -Dot(a, side);
    rec.normalAcceleration = -Dot(a, n);
    rec.forwardAcceleration = Dot(a, Cross(side, n));

    // Huge but finite packet values can still overflow on the way; such a record is not sent.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    for (std::size_t offset = 0; offset < sizeof rec; offset += sizeof(double)) {
        if (offset == offsetof(GtMotionRecord, gear))
            continue;  // the two int slots
        double slot;
        std::memcpy(&slot, bytes + offset, sizeof slot);
        if (!std::isfinite(slot))
            return false;
    }
    out = rec;
    return true;
}

void Converter::Reset() {
    record_ = GtMotionRecord{};
    for (float& v : previousVelocity_)
        v = 0.0f;
    warmUp_ = 0;
}

Outcome Converter::Convert(const Packet& packet, double dt) {
    // A packet with a NaN or an infinity is dropped whole: it must neither move the seat nor
    // become the base of the next acceleration.
    if (!AllFinite(packet))
        return Outcome::kNothing;
    if (!(dt > 0.0) || (packet.flags & kFlagPaused) != 0)
        return Outcome::kGoHome;
    auto keepVelocity = [&] {
        for (int i = 0; i < 3; ++i)
            previousVelocity_[i] = packet.velocity[i];
    };
    if ((packet.flags & kFlagLoading) != 0) {
        warmUp_ = 1;
        keepVelocity();
        return Outcome::kNothing;
    }
    if (warmUp_ < 2)
        ++warmUp_;
    if (warmUp_ < 2) {
        keepVelocity();
        return Outcome::kNothing;
    }
    if (!ComputeRecord(packet, previousVelocity_, dt, record_))
        return Outcome::kNothing;
    keepVelocity();
    const bool onTrackAndRunning = (packet.flags & (kFlagOnTrack | kFlagPaused)) == kFlagOnTrack;
    return onTrackAndRunning ? Outcome::kRecord : Outcome::kGoHome;
}

}  // namespace gtlink
