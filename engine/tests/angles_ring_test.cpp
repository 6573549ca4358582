/*
 * Checks angle wrapping and the shortest signed difference against hand-computed cases. Also
 * checks the averaging ring's storage, fill and wrap-around rules, using blocks in which every
 * field has a known value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "average_ring.h"
#include "ormcs/angles.h"

namespace engine {
namespace {

using ormcs::kPi;
using ormcs::kTwoPi;
using ormcs::ShortestAngleDiff;
using ormcs::WrapAngle;

// Both +pi and -pi are kept as they are, while values just past either end come back in from the
// other side.
TEST(Angles, WrapKeepsRangeAndEndPoints) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.0, 0.0},
        {kPi, kPi},
        {-kPi, -kPi},
        {kPi + 0.5, -kPi + 0.5},
        {-kPi - 0.5, kPi - 0.5},
        {7.0, 7.0 - kTwoPi},
        {-7.0, -7.0 + kTwoPi},
        {4 * kTwoPi + 1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-12) << c.in;
    }
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));  // no endless loop on bad input
    EXPECT_TRUE(std::isnan(WrapAngle(INFINITY)));
}

// For 3.1 to -3.1 the direct way is -6.2, but across +-pi it is 2pi - 6.2, about 0.083, which is
// the expected result.
TEST(Angles, ShortestDifferenceCrossesPi) {
    struct Case {
        double from, to, diff;
    } cases[] = {
        {0.1, 0.3, 0.2},
        {3.1, -3.1, kTwoPi - 6.2},  // a >= 0, b < 0: the way across +-pi is shorter
        {-3.1, 3.1, -(kTwoPi - 6.2)},
        {0.5, -0.5, -1.0},  // a >= 0, b < 0 but the direct way is shorter
        {-0.5, 0.5, 1.0},
        {-0.2, -0.4, -0.2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ShortestAngleDiff(c.from, c.to), c.diff, 1e-12) << c.from << " -> " << c.to;
    }
}

::MotionBlock Sample(double base, double yaw) {
    // Field k gets base + k in memory order, so averaging samples with bases 0 and 2 makes field k
    // equal 1 + k.
    double v[45];
    for (int i = 0; i < 45; ++i) {
        v[i] = base + i;
    }
    ::MotionBlock m;
    std::memcpy(&m, v, sizeof m);
    m.yaw = yaw;
    return m;
}

TEST(AverageRing, FillsThenAveragesEveryFieldAndYawAsAngle) {
    AverageRing ring;
    ::MotionBlock out{};
    EXPECT_EQ(ring.Push(Sample(0, 0)), -1);  // no storage yet
    EXPECT_EQ(ring.Init(0), -1);
    ASSERT_EQ(ring.Init(2), 0);
    ASSERT_EQ(ring.Push(Sample(0.0, 3.1)), 0);
    EXPECT_EQ(ring.Average(out), -1);  // not full
    ASSERT_EQ(ring.Push(Sample(2.0, -3.1)), 0);
    ASSERT_EQ(ring.Average(out), 0);
    EXPECT_DOUBLE_EQ(out.heaveFL, 1.0);
    EXPECT_DOUBLE_EQ(out.wheelRotRR, 45.0);
    // 3.1 and -3.1 lie about 0.083 apart across pi, so their angle average is near +-pi, where a
    // plain mean would give 0.
    EXPECT_NEAR(std::fabs(out.yaw), kPi, 1e-9);  // not 0

    // The write index wraps: a third sample replaces the first.
    ASSERT_EQ(ring.Push(Sample(4.0, 0.0)), 0);
    ASSERT_EQ(ring.Average(out), 0);
    // The window of 2 now holds bases 2 and 4, so each field averages to 3 plus its index.
    EXPECT_DOUBLE_EQ(out.gX, 3.0 + 35);
}

TEST(AverageRing, ReinitEmptiesAndReusesStorage) {
    AverageRing ring;
    ASSERT_EQ(ring.Init(10), 0);
    for (int i = 0; i < 10; ++i) {
        ring.Push(Sample(i, 0));
    }
    EXPECT_TRUE(ring.full());
    ASSERT_EQ(ring.Init(4), 0);
    // Shrinking the window keeps the larger storage; only an Init beyond the capacity grows it.
    EXPECT_EQ(ring.capacity(), 10);
    EXPECT_FALSE(ring.full());
    EXPECT_EQ(ring.Init(-1), -1);
    EXPECT_EQ(ring.window(), 4);  // unchanged by the refused call
    ASSERT_EQ(ring.Init(20), 0);
    EXPECT_EQ(ring.capacity(), 20);
}

}  // namespace
}  // namespace engine
