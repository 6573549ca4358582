/*
 * Turns the telemetry player's drive state into console packets. PhaseAt folds a time into one
 * loop and picks loading, paused or driving. PacketFor builds an orientation quaternion from
 * heading, pitch and roll, turns the car-frame velocity into the world frame with it, and fills in
 * the gear nibble and the phase flags. ConsoleDrive::PacketAt joins the two, taking the drive
 * state and its phase from the same second.
 */
#include "console_drive.h"

#include <cmath>

#include "gt_profile.h"

namespace gtsim {

namespace {

struct Quat {
    double x, y, z, w;
};

// Hamilton product a·b. Rotate uses it twice with the conjugate to form q v q*.
Quat Mul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by q (q v q*).
void Rotate(const Quat& q, const double v[3], double out[3]) {
    const Quat p{v[0], v[1], v[2], 0.0};
    // The conjugate stands in for the inverse. This holds because every q here is a product of
    // sin/cos half-angle quaternions and so has length one.
    const Quat r = Mul(Mul(q, p), Quat{-q.x, -q.y, -q.z, q.w});
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

}  // namespace

Phase PhaseAt(double seconds, double loopSeconds) {
    // With a loop of 100 s, second 100.5 folds to 0.5 and is loading again. A loop length of zero
    // or less leaves the time unfolded.
    const double t = loopSeconds > 0 ? std::fmod(seconds, loopSeconds) : seconds;
    if (t < kLoadingSeconds)
        return Phase::kLoading;
    // This is a half-open window. With the header's 30 and 3, seconds 30.0 up to just under 33.0
    // are paused.
    if (t >= kPauseStart && t < kPauseStart + kPauseSeconds)
        return Phase::kPaused;
    return Phase::kDriving;
}

gtlink::Packet PacketFor(const player::DriveState& s, Phase phase) {
    gtlink::Packet p;
    p.magic = gtlink::kPacketMagic;
    // The car's frame: x to the left, y up, z forward. Heading turns about y, pitch about x and
    // roll about z, applied in that order, as the driver takes them apart.
    const Quat yaw{0, std::sin(s.heading / 2), 0, std::cos(s.heading / 2)};
    const Quat pitch{std::sin(s.pitch / 2), 0, 0, std::cos(s.pitch / 2)};
    // Roll enters with its sign flipped. The round-trip test expects a drive roll of -0.04 to come
    // back as -0.04.
    const Quat roll{0, 0, std::sin(-s.roll / 2), std::cos(-s.roll / 2)};
    const Quat q = Mul(Mul(yaw, pitch), roll);
    p.rotation[0] = static_cast<float>(q.x);
    p.rotation[1] = static_cast<float>(q.y);
    p.rotation[2] = static_cast<float>(q.z);
    p.rotation[3] = static_cast<float>(q.w);

    // Lateral velocity is negated into x, which points left.
    const double local[3] = {-s.lateralVelocity, s.verticalVelocity, s.speed};
    double world[3];
    Rotate(q, local, world);
    for (int i = 0; i < 3; ++i)
        p.velocity[i] = phase == Phase::kLoading ? 0.0f : static_cast<float>(world[i]);
    const double up[3] = {0, 1, 0};
    double normal[3];
    // Turning (0,1,0) about y leaves it (0,1,0) for any heading, up to rounding. So the normal
    // never follows pitch or roll.
    Rotate(Quat{0, std::sin(s.heading / 2), 0, std::cos(s.heading / 2)}, up, normal);
    for (int i = 0; i < 3; ++i)
        p.roadNormal[i] = static_cast<float>(normal[i]);

    p.f3C = static_cast<float>(s.rpm);
    p.f4C = static_cast<float>(s.speed);
    p.fF4 = static_cast<float>(s.throttle);
    p.fF8 = static_cast<float>(s.brake);
    for (int i = 0; i < 4; ++i)
        p.fA4[i] = static_cast<float>(s.wheelSpeed[i]);
    // Gear nibble: 15 is neutral, 0 reverse (which the driver reads as "keep the last gear").
    const int gear = s.gear < 0 ? 0 : (s.gear == 0 ? 15 : s.gear);
    // Only the low four bits are kept. Gear 3 gives 0x03, neutral 15, and reverse 0.
    p.gearByte = static_cast<std::uint8_t>(gear & 0x0F);
    switch (phase) {
        case Phase::kLoading:
            p.flags = gtlink::kFlagLoading;
            break;
        case Phase::kPaused:
            // Paused still counts as on track; only loading drops the on-track flag.
            p.flags = gtlink::kFlagOnTrack | gtlink::kFlagPaused;
            break;
        case Phase::kDriving:
            p.flags = gtlink::kFlagOnTrack;
            break;
    }
    return p;
}

gtlink::Packet ConsoleDrive::PacketAt(double seconds) const {
    // The phase folds the same second by the drive's own loop length, so the pause comes back in
    // every loop.
    return PacketFor(drive_.At(seconds), PhaseAt(seconds, drive_.loopSeconds()));
}

}  // namespace gtsim
