#include "sample_change_gate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <ormcs/angles.h>
#include <platform/clock.h>

namespace addon {
namespace {

constexpr double kG = 9.80665;

#define RIG_CHANGE(member, perSecond, perSpeed, angle)                     \
    ChangeLimit {                                                          \
#member, offsetof(PhysicsData, member), perSecond, perSpeed, angle \
    }

// How fast a car can change what the adapters report, per second of time between two samples.
// Every figure is a few times the fastest real case, so a real game's sample is not refused;
// the games send 20 to 60 samples a second (shared memory is read once per tick, 10 to 30 ms),
// so between two samples a value may move by the figure times 17 to 50 ms.
//
// | value                 | limit per s               | the fastest real case                  |
// |-----------------------|---------------------------|----------------------------------------|
// | gX, gZ (horizontal)   | 200 g (1961 m/s^3)        | a tyre builds its force over its       |
// |                       |                           | relaxation length (~0.3 m): from 0 to  |
// |                       |                           | a race car's 5-6 g in >= 30 ms at speed|
// | gY (vertical)         | 400 g                     | a kerb or landing through the stiff    |
// |                       |                           | tyre: 5 g within one 16 ms sample      |
// | roll, pitch           | 5 rad/s                   | on its wheels < 1 rad/s; a kerb strike |
// |                       |                           | or a landing 2-3 rad/s                 |
// | yaw (as an angle)     | 10 rad/s                  | a spin: a full turn in 1-2 s, 3-6 rad/s|
// | localVelX/Y/Z         | 100 m/s^2 + 6/s x speed   | the car's own acceleration (< 6 g)     |
// |                       |                           | plus the turning of its frame in a     |
// |                       |                           | spin (yaw rate x speed)                |
// | wheel rotations       | 20 000 per s              | a wheel locking from 300 km/h between  |
// |                       | (km/h/s or rad/s^2)       | two samples of a 60 Hz game (17 ms)    |
//
// Values that no adapter of this suite fills (heave, world position, time stamp, turn terms)
// and values that move no actuator (pedals, steering, the vehicle status) are not compared.
// A crash or a tumble can exceed these rates: its samples are refused and the rig holds
// where it was until the car is steady again, which is the safer reading of such a moment.
constexpr ChangeLimit kLimits[] = {
    RIG_CHANGE(motion.gX, 200.0 * kG, 0.0, false),
    RIG_CHANGE(motion.gY, 400.0 * kG, 0.0, false),
    RIG_CHANGE(motion.gZ, 200.0 * kG, 0.0, false),
    RIG_CHANGE(motion.roll, 5.0, 0.0, false),
    RIG_CHANGE(motion.pitch, 5.0, 0.0, false),
    RIG_CHANGE(motion.yaw, 10.0, 0.0, true),
    RIG_CHANGE(motion.localVelX, 100.0, 6.0, false),
    RIG_CHANGE(motion.localVelY, 100.0, 6.0, false),
    RIG_CHANGE(motion.localVelZ, 100.0, 6.0, false),
    RIG_CHANGE(motion.wheelRotFL, 20000.0, 0.0, false),
    RIG_CHANGE(motion.wheelRotFR, 20000.0, 0.0, false),
    RIG_CHANGE(motion.wheelRotRL, 20000.0, 0.0, false),
    RIG_CHANGE(motion.wheelRotRR, 20000.0, 0.0, false),
};

#undef RIG_CHANGE

double ValueAt(const PhysicsData& data, std::size_t offset) {
    double v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&data) + offset, sizeof v);
    return v;
}

std::uint64_t Credited(std::uint64_t fromMs, std::uint64_t toMs) {
    const std::uint64_t elapsed = toMs > fromMs ? toMs - fromMs : 0;
    return std::clamp(elapsed, SampleChangeGate::kMinCreditMs, SampleChangeGate::kMaxCreditMs);
}

// One gate per adapter library (each links its own copy of this file); the host polls an
// adapter from one thread only.
SampleChangeGate gGate;
std::uint64_t gRefused = 0;

}  // namespace

const ChangeLimit* ChangeLimits(std::size_t& count) {
    count = std::size(kLimits);
    return kLimits;
}

const ChangeLimit* SampleChangeGate::FirstImpossibleChange(const PhysicsData& from,
                                                           const PhysicsData& to,
                                                           std::uint64_t elapsedMs) {
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    const double speed = std::hypot(from.motion.localVelX, from.motion.localVelZ);
    for (const ChangeLimit& l : kLimits) {
        const double a = ValueAt(from, l.offset);
        const double b = ValueAt(to, l.offset);
        const double change = l.angle ? ormcs::ShortestAngleDiff(a, b) : b - a;
        const double allowed = (l.perSecond + l.perSecondPerSpeed * speed) * seconds;
        if (!(std::fabs(change) <= allowed))
            return &l;
    }
    return nullptr;
}

bool SampleChangeGate::Admit(const PhysicsData& sample, std::uint64_t nowMs) {
    refusedBy_ = nullptr;
    if (!hasAnchor_) {
        // The first sample of a run has nothing to be compared with. It is let through (the
        // engine fills its averages over many samples before it moves anything) but is not
        // trusted until the very next sample agrees with it: garbage that came first cannot
        // hold the anchor against the real stream.
        Anchor(sample, nowMs, false);
        return true;
    }
    refusedBy_ = FirstImpossibleChange(anchor_, sample, Credited(anchorMs_, nowMs));
    const bool follows = !hasCandidate_;  // nothing was refused since the anchor
    if (refusedBy_ == nullptr && (anchorConfirmed_ || follows)) {
        Anchor(sample, nowMs, true);
        return true;
    }
    // A new anchor only once the old one has gone stale (or was never confirmed): while the
    // stream it came from goes on, garbage that agrees with itself cannot take over.
    const bool stale = !anchorConfirmed_ || nowMs - anchorMs_ >= kStaleAnchorMs;
    if (stale && hasCandidate_ &&
        FirstImpossibleChange(candidate_, sample, Credited(candidateMs_, nowMs)) == nullptr) {
        refusedBy_ = nullptr;
        Anchor(sample, nowMs, true);
        return true;
    }
    if (refusedBy_ == nullptr)
        refusedBy_ = &kLimits[0];  // agrees only with an anchor that never was confirmed
    candidate_ = sample;
    candidateMs_ = nowMs;
    hasCandidate_ = true;
    return false;
}

void SampleChangeGate::Anchor(const PhysicsData& sample, std::uint64_t nowMs, bool confirmed) {
    anchor_ = sample;
    anchorMs_ = nowMs;
    hasAnchor_ = true;
    anchorConfirmed_ = confirmed;
    hasCandidate_ = false;
}

void SampleChangeGate::Reset() {
    hasAnchor_ = false;
    hasCandidate_ = false;
    refusedBy_ = nullptr;
}

bool SampleChangeIsPossible(const PhysicsData& data) {
    const std::uint64_t now = platform::NowMs();
    if (gGate.Admit(data, now))
        return true;
    const ChangeLimit* limit = gGate.refusedBy();
    if (gRefused++ == 0 && limit != nullptr) {
        std::fprintf(stderr,
                     "telemetry adapter: refused a sample (%s changed faster than %g per second); "
                     "further such refusals of this run are only counted\n",
                     limit->field, limit->perSecond);
    }
    return false;
}

std::uint64_t RefusedChanges() {
    return gRefused;
}

void ResetSampleChangeGate() {
    gGate.Reset();
    gRefused = 0;
}

}  // namespace addon
