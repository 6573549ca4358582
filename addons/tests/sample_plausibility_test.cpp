/*
 * Tests the plausibility check against its bound table. For each bound, a sample holding exactly
 * the limit, of either sign, passes, while one 0.1% beyond is refused and reported as that bound.
 * Non-finite values are refused even in fields the table leaves unbounded. FinishRefusalReport
 * empties the refused count, so each test clears it first and checks only its own refusals.
 */
#include "sample_plausibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Writes a double at a byte offset taken from the bound table, so one loop can set any bounded
// field without naming it.
void Put(PhysicsData& d, std::size_t offset, double v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&d) + offset, &v, sizeof v);
}

// Every bound: its limit itself is accepted (both signs), a little beyond is refused and named.
TEST(SamplePlausibility, EveryBoundAcceptsItsLimitAndRefusesBeyond) {
    std::size_t count = 0;
    const addon::PlausibleBound* bounds = addon::PlausibleBounds(count);
    ASSERT_GT(count, 20u);
    addon::FinishRefusalReport();
    for (std::size_t i = 0; i < count; ++i) {
        const addon::PlausibleBound& b = bounds[i];
        SCOPED_TRACE(b.field);
        for (double sign : {1.0, -1.0}) {
            PhysicsData d{};
            Put(d, b.offset, sign * b.limit);
            EXPECT_EQ(addon::FirstImplausible(d), nullptr);
            EXPECT_TRUE(addon::SampleIsUsable(d));
            Put(d, b.offset, sign * b.limit * 1.001);
            EXPECT_EQ(addon::FirstImplausible(d), &b);
            EXPECT_FALSE(addon::SampleIsUsable(d));
        }
    }
    // Two refusals per bound, one per sign; the FirstImplausible calls add nothing to the count.
    EXPECT_EQ(addon::RefusedSamples(), 2 * count);
    addon::FinishRefusalReport();
    EXPECT_EQ(addon::RefusedSamples(), 0u);
}

TEST(SamplePlausibility, RealValuesPassAndNotFiniteOnesAreRefused) {
    PhysicsData d{};
    d.motion.gX = 4.5 * 9.81;  // hard cornering
    d.motion.gZ = -5.0 * 9.81;
    d.motion.localVelZ = -95.0;  // 342 km/h
    d.motion.roll = 0.4;
    d.motion.yaw = -3.1;
    d.motion.throttle = d.motion.clutch = -1.0;  // unknown
    d.status.speed = 342.0;
    d.status.rpm = 18000.0;
    d.status.waterTemp = 1e6;  // not a motion value: not checked
    EXPECT_TRUE(addon::SampleIsUsable(d));
    addon::FinishRefusalReport();
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        PhysicsData n = d;
        n.status.lapTime = bad;  // not bounded, but never let through when not finite
        EXPECT_FALSE(addon::SampleIsUsable(n));
        n = d;
        n.motion.pitch = bad;
        EXPECT_NE(addon::FirstImplausible(n), nullptr);
    }
    // Only the two SampleIsUsable refusals of lapTime count; the pitch checks go through
    // FirstImplausible.
    EXPECT_EQ(addon::RefusedSamples(), 2u);
    addon::FinishRefusalReport();
}

}  // namespace
