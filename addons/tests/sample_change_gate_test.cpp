#include "sample_change_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "synthetic_drive.h"

namespace {

using addon::SampleChangeGate;

/// A sample as the F1 adapter builds it from the drive.
PhysicsData FromDrive(const player::DriveState& s) {
    PhysicsData d{};
    d.motion.gX = 9.8 * s.lateralG;
    d.motion.gY = 9.8 * s.verticalG;
    d.motion.gZ = -9.8 * s.longitudinalG;
    d.motion.roll = s.roll;
    d.motion.pitch = -s.pitch;
    d.motion.yaw = s.heading;
    d.motion.localVelX = s.lateralVelocity;
    d.motion.localVelY = s.verticalVelocity;
    d.motion.localVelZ = -s.speed;
    d.motion.wheelRotFL = 3.6 * s.wheelSpeed[0];
    d.motion.wheelRotFR = 3.6 * s.wheelSpeed[1];
    d.motion.wheelRotRL = 3.6 * s.wheelSpeed[2];
    d.motion.wheelRotRR = 3.6 * s.wheelSpeed[3];
    return d;
}

/// The garbage of the fault campaign: every motion value near its bound, the sign flipped from
/// one datagram to the next.
PhysicsData Garbage(int n) {
    const double sign = n % 2 == 0 ? 1.0 : -1.0;
    PhysicsData d{};
    d.motion.gX = d.motion.gY = d.motion.gZ = sign * 49.0 * 9.8;
    d.motion.roll = d.motion.pitch = sign * 6.28;
    d.motion.yaw = sign * 999.0;
    d.motion.localVelX = d.motion.localVelZ = sign * 100.0;
    d.motion.wheelRotFL = d.motion.wheelRotFR = d.motion.wheelRotRL = d.motion.wheelRotRR =
        sign * 198.0;
    return d;
}

// The whole synthetic drive (both cars, every kind of motion) passes at every rate a game sends,
// also when datagrams queue up and arrive together, and when some are lost.
TEST(SampleChangeGate, RealDriveAtEveryGameRatePasses) {
    const player::SyntheticDrive drive;
    struct Case {
        const char* what;
        int sampleMs;   ///< the game's sample period
        int arrivalMs;  ///< how the datagrams arrive: 0 = as sent, n = in bursts every n ms
        int lostEvery;  ///< every n-th datagram is lost (0 = none)
    } cases[] = {
        {"20 Hz", 50, 0, 0},
        {"60 Hz", 17, 0, 0},
        {"100 Hz", 10, 0, 0},
        {"60 Hz read in bursts every 30 ms", 17, 30, 0},
        {"60 Hz, every third lost", 17, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleChangeGate gate;
        int refused = 0;
        int sent = 0;
        for (int t = 0; t < static_cast<int>(drive.loopSeconds() * 1000); t += c.sampleMs) {
            if (c.lostEvery != 0 && ++sent % c.lostEvery == 0)
                continue;
            const std::uint64_t arrival =
                c.arrivalMs == 0 ? t : (t / c.arrivalMs + 1) * c.arrivalMs;
            refused += !gate.Admit(FromDrive(drive.At(t / 1000.0)), 1000 + arrival);
        }
        EXPECT_EQ(refused, 0);
    }
}

// Garbage mixed into the drive (ten datagrams to each real one, for a minute) is refused
// every time and the real samples all pass: a refusal leaves the reference alone. Garbage that
// comes before the drive holds nothing: the first two real samples in a row take over.
TEST(SampleChangeGate, FlippingGarbageMixedIntoTheDriveIsRefused) {
    const player::SyntheticDrive drive;
    for (const bool garbageFirst : {false, true}) {
        SCOPED_TRACE(garbageFirst ? "garbage first" : "drive first");
        SampleChangeGate gate;
        int n = 0;
        std::uint64_t t = 1000;
        if (garbageFirst) {
            for (; n < 100; ++n)
                gate.Admit(Garbage(n), t++);
            EXPECT_FALSE(gate.Admit(FromDrive(drive.At(0.0)), t++));
        }
        // Two samples of the drive in a row: the anchor is confirmed before the flood starts.
        EXPECT_TRUE(gate.Admit(FromDrive(drive.At(0.0)), t++));
        if (!garbageFirst) {
            EXPECT_TRUE(gate.Admit(FromDrive(drive.At(0.0)), t++));
        }
        int realRefused = 0;
        int garbagePassed = 0;
        for (int ms = 17; ms < 60000; ms += 17) {
            for (int k = 0; k < 10; ++k)
                garbagePassed += gate.Admit(Garbage(n++), t + ms + k);
            realRefused += !gate.Admit(FromDrive(drive.At(ms / 1000.0)), t + ms + 10);
        }
        EXPECT_EQ(garbagePassed, 0);
        EXPECT_EQ(realRefused, 0);
    }
}

// A real jump (the car put back on the track, the game going on after a pause, a first sample
// from garbage) is taken once the anchor is stale and two samples agree; flipping garbage never
// takes over, however long it lasts.
TEST(SampleChangeGate, ANewAnchorComesFromTwoSamplesThatAgree) {
    PhysicsData moving{};
    moving.motion.localVelZ = -60.0;
    moving.motion.roll = 0.05;
    PhysicsData reset{};  // standing on the track again, upright

    SampleChangeGate gate;
    ASSERT_TRUE(gate.Admit(moving, 1000));  // the first sample of a run
    ASSERT_TRUE(gate.Admit(moving, 1017));  // agrees: the anchor is confirmed
    std::uint64_t t = 1017;
    int refusedBeforeStale = 0;
    for (t = 1034; t < 1017 + SampleChangeGate::kStaleAnchorMs; t += 17)
        refusedBeforeStale += !gate.Admit(reset, t);
    EXPECT_EQ(refusedBeforeStale, static_cast<int>((t - 1034) / 17));
    EXPECT_TRUE(gate.Admit(reset, t));  // stale: the previous one agrees with this one
    EXPECT_TRUE(gate.Admit(reset, t + 17));

    // The game pauses for ten seconds and goes on elsewhere: one sample later it is followed.
    t += 10000;
    EXPECT_FALSE(gate.Admit(moving, t));
    EXPECT_TRUE(gate.Admit(moving, t + 17));

    // Garbage alone for two seconds: nothing of it passes, and the car is taken back after.
    for (int n = 0; n < 2000; ++n)
        EXPECT_FALSE(gate.Admit(Garbage(n), t + 17 + n)) << n;
    t += 2100;
    EXPECT_FALSE(gate.Admit(reset, t));
    EXPECT_TRUE(gate.Admit(reset, t + 17));
}

// One value beyond its limit is enough; every limit is met at its edge, both ways, and an angle
// is compared the shorter way round.
TEST(SampleChangeGate, EveryLimitHoldsAtItsEdge) {
    std::size_t count = 0;
    const addon::ChangeLimit* limits = addon::ChangeLimits(count);
    ASSERT_GE(count, 13u);
    for (std::size_t i = 0; i < count; ++i) {
        const addon::ChangeLimit& l = limits[i];
        SCOPED_TRACE(l.field);
        PhysicsData from{};
        from.motion.localVelZ = -20.0;
        const double allowed = (l.perSecond + l.perSecondPerSpeed * 20.0) * 0.05;  // in 50 ms
        for (double sign : {1.0, -1.0}) {
            for (double share : {0.99, 1.01}) {
                PhysicsData to = from;
                double v = 0.0;
                std::memcpy(&v, reinterpret_cast<const unsigned char*>(&from) + l.offset, 8);
                v += sign * share * allowed;
                std::memcpy(reinterpret_cast<unsigned char*>(&to) + l.offset, &v, 8);
                EXPECT_EQ(SampleChangeGate::FirstImpossibleChange(from, to, 50),
                          share < 1.0 ? nullptr : &l)
                    << sign << " " << share;
            }
        }
    }
    PhysicsData from{};
    from.motion.yaw = 3.1;
    PhysicsData to{};
    to.motion.yaw = -3.1;  // 0.08 rad the short way round
    EXPECT_EQ(SampleChangeGate::FirstImpossibleChange(from, to, 10), nullptr);
}

}  // namespace
