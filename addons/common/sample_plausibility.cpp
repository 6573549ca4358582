#include "sample_plausibility.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "sample_change_gate.h"
#include "sample_rules.h"

namespace addon {
namespace {

constexpr double kG = 9.80665;

#define RIG_BOUND(member, limit)                      \
    PlausibleBound {                                  \
#member, offsetof(PhysicsData, member), limit \
    }

// Accelerations: 50 g covers the peaks of a crash into a barrier; sustained racing loads stay
// below 6 g. Angles: roll and pitch are angles of the body, so a full turn is already beyond
// anything a car on its wheels shows; heading and yaw may be counted over several turns by some
// sources, so they only have to be a sane number of radians. Velocities: 300 m/s is over
// 1000 km/h. Wheel rotation is km/h or rad/s depending on the game, both far below 2000 at the
// fastest. Pedals are 0..1 with -1 for "unknown"; steering up to three turns of the wheel in
// rad. World positions up to 10 000 km, time stamps up to 30 years, engine speed up to
// 50 000 rev/min.
constexpr PlausibleBound kBounds[] = {
    RIG_BOUND(motion.heaveFL, 1000.0),
    RIG_BOUND(motion.heaveFR, 1000.0),
    RIG_BOUND(motion.heaveRL, 1000.0),
    RIG_BOUND(motion.heaveRR, 1000.0),
    RIG_BOUND(motion.positionX, 1e7),
    RIG_BOUND(motion.positionZ, 1e7),
    RIG_BOUND(motion.sampleTime, 1e9),
    RIG_BOUND(motion.turnIndicator, 1e3),
    RIG_BOUND(motion.turnIntegrand, 1e9),
    RIG_BOUND(motion.heading, 1e3),
    RIG_BOUND(motion.throttle, 2.0),
    RIG_BOUND(motion.brake, 2.0),
    RIG_BOUND(motion.clutch, 2.0),
    RIG_BOUND(motion.steer, 20.0),
    RIG_BOUND(motion.localVelX, 300.0),
    RIG_BOUND(motion.localVelY, 300.0),
    RIG_BOUND(motion.localVelZ, 300.0),
    RIG_BOUND(motion.gX, 50.0 * kG),
    RIG_BOUND(motion.gY, 50.0 * kG),
    RIG_BOUND(motion.gZ, 50.0 * kG),
    RIG_BOUND(motion.roll, 2.0 * 3.141592653589793),
    RIG_BOUND(motion.pitch, 2.0 * 3.141592653589793),
    RIG_BOUND(motion.yaw, 1e3),
    RIG_BOUND(motion.wheelRotFL, 2000.0),
    RIG_BOUND(motion.wheelRotFR, 2000.0),
    RIG_BOUND(motion.wheelRotRL, 2000.0),
    RIG_BOUND(motion.wheelRotRR, 2000.0),
    RIG_BOUND(status.speed, 1500.0),
    RIG_BOUND(status.rpm, 50000.0),
};

#undef RIG_BOUND

// One counter per adapter library: each library links its own copy of this file, and the host
// polls an adapter from one thread only.
std::uint64_t gRefused = 0;

double ValueAt(const PhysicsData& data, std::size_t offset) {
    double v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&data) + offset, sizeof v);
    return v;
}

// The first refusal of a run names its reason; later ones are only counted, so a flood of
// garbage cannot flood the log as well.
void Refuse(const PlausibleBound* bound, double value) {
    if (gRefused++ != 0)
        return;
    if (bound != nullptr) {
        std::fprintf(stderr,
                     "telemetry adapter: refused a sample (%s = %g is beyond %g); further "
                     "refusals of this run are only counted\n",
                     bound->field, value, bound->limit);
    } else {
        std::fprintf(stderr,
                     "telemetry adapter: refused a sample (a value is not finite); further "
                     "refusals of this run are only counted\n");
    }
}

}  // namespace

const PlausibleBound* PlausibleBounds(std::size_t& count) {
    count = std::size(kBounds);
    return kBounds;
}

const PlausibleBound* FirstImplausible(const PhysicsData& data) {
    for (const PlausibleBound& b : kBounds) {
        const double v = ValueAt(data, b.offset);
        if (!(std::fabs(v) <= b.limit))
            return &b;
    }
    return nullptr;
}

bool SampleIsUsable(const PhysicsData& data) {
    if (!SampleIsFinite(data)) {
        Refuse(nullptr, 0.0);
        return false;
    }
    if (const PlausibleBound* b = FirstImplausible(data)) {
        Refuse(b, ValueAt(data, b->offset));
        return false;
    }
    return true;
}

std::uint64_t RefusedSamples() {
    return gRefused;
}

void FinishRefusalReport() {
    if (gRefused != 0) {
        std::fprintf(stderr, "telemetry adapter: %llu samples refused during this run\n",
                     static_cast<unsigned long long>(gRefused));
    }
    gRefused = 0;
    if (RefusedChanges() != 0) {
        std::fprintf(stderr,
                     "telemetry adapter: %llu samples refused during this run for changing "
                     "faster than a car can\n",
                     static_cast<unsigned long long>(RefusedChanges()));
    }
    ResetSampleChangeGate();
}

}  // namespace addon
