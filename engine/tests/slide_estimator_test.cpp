#include "slide_estimator.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(PeakHold, HoldsPeakFallsByLimitAndDecays) {
    PeakHold h;
    struct Row {
        double x, out;
    } rows[] = {
        {100, 100},              // first value: held as the peak
        {50, 70},                // falls at most 20 below the held peak (now 90 after decay)
        {50, 60},   {200, 200},  // a new peak follows at once
        {-10, 190},              // direction change: the other side starts from the held value
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(h.Step(r.x, 10.0, 20.0), r.out) << r.x;
    }
    EXPECT_EQ(h.direction, -2);
}

MotionBlock At(double t, double x, double z) {
    MotionBlock m{};
    m.sampleTime = t;
    m.positionX = x;
    m.positionZ = z;
    m.localVelX = 1.0;
    return m;
}

TEST(SlideEstimator, SidewaysMotionGivesLateralTerms) {
    BodyBaseSetting s{};
    s.BODYBASE_MULTI_4 = 1.0;
    s.BODYBASE_MULTI_5 = 2.0;
    s.BODYBASE_FRONT_ZERO = 1e9;
    s.BODYBASE_REAR_ZERO = 1e9;
    SlideEstimator est;
    EXPECT_FALSE(est.Step(At(0.0, 0, 0), s).newSample);  // time did not advance
    const auto first = est.Step(At(0.1, 0, 0), s);
    ASSERT_TRUE(first.newSample);
    EXPECT_NEAR(first.front, 0.0, 1e-6);
    // Heading 0, moving 1 m along X in 0.1 s: each point's lateral term is -1 / dt x 50 x gain.
    const auto second = est.Step(At(0.2, 1, 0), s);
    EXPECT_NEAR(second.front, -500.0, 1e-6);
    EXPECT_NEAR(second.rear, -1000.0, 1e-6);
    // No lateral velocity: the rear output is forced to 0.
    MotionBlock still = At(0.3, 2, 0);
    still.localVelX = 0.0;
    EXPECT_EQ(est.Step(still, s).rear, 0.0);
    // Going back in time is not a new sample either.
    EXPECT_FALSE(est.Step(At(0.25, 2, 0), s).newSample);
}

}  // namespace
}  // namespace engine
