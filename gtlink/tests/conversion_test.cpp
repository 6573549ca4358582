// Packets to records: angles for a few orientations, the copied slots, the road terms, and the
// warm-up, loading, pause and gear rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "gt_conversion.h"
#include "gt_profile.h"

namespace {

using gtlink::Converter;
using gtlink::kPacketInterval;
using gtlink::Outcome;
using gtlink::Packet;

constexpr double kPi = std::numbers::pi;

Packet Driving() {
    Packet p;
    p.magic = gtlink::kPacketMagic;
    p.rotation[3] = 1.0f;  // identity
    p.roadNormal[1] = 1.0f;
    p.flags = gtlink::kFlagOnTrack;
    p.gearByte = 1;
    return p;
}

// Runs two packets through a fresh converter, so the second one produces a record.
GtMotionRecord RecordOf(const Packet& p, const float previousVelocity[3] = nullptr) {
    Converter c;
    Packet first = p;
    if (previousVelocity != nullptr)
        std::memcpy(first.velocity, previousVelocity, sizeof first.velocity);
    EXPECT_EQ(c.Convert(first, kPacketInterval), Outcome::kNothing);
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);
    return c.record();
}

struct Orientation {
    const char* name;
    float q[4];  // x, y, z, w
    double roll, pitch, yaw;
    double tolerance;
};

TEST(GtConversion, AnglesFromTheQuaternion) {
    const float h = 0.70710677f;      // nearest float below sqrt(1/2)
    const float above = 0.70710683f;  // next float up: 2xw just over 1
    const Orientation table[] = {
        {"identity", {0, 0, 0, 1}, 0, 0, 0, 1e-7},
        {"yaw +90", {0, h, 0, h}, 0, 0, kPi / 2, 1e-6},
        {"yaw -90", {0, -h, 0, h}, 0, 0, -kPi / 2, 1e-6},
        {"roll 30", {0, 0, std::sin(kPi / 12), std::cos(kPi / 12)}, -kPi / 6, 0, 0, 1e-6},
        {"pitch near +90", {h, 0, 0, h}, 0, kPi / 2, 0, 1e-3},
        {"pitch near -90", {-h, 0, 0, h}, 0, -kPi / 2, 0, 1e-3},
        // 2xw rounds above 1: the pitch saturates, roll is 0 and yaw takes the other formula.
        {"pitch exactly +90", {above, 0, 0, above}, 0, static_cast<float>(kPi / 2), 0, 1e-7},
        {"pitch -90 with yaw", {-0.5f, 0.5f, 0.5f, 0.5f}, 0, -kPi / 2, kPi / 2, 1e-6},
    };
    for (const Orientation& o : table) {
        SCOPED_TRACE(o.name);
        Packet p = Driving();
        std::memcpy(p.rotation, o.q, sizeof o.q);
        const GtMotionRecord r = RecordOf(p);
        EXPECT_NEAR(r.roll, o.roll, o.tolerance);
        EXPECT_NEAR(r.pitch, o.pitch, o.tolerance);
        EXPECT_NEAR(r.yaw, o.yaw, o.tolerance);
        // The angles pass through single precision.
        EXPECT_EQ(r.pitch, static_cast<double>(static_cast<float>(r.pitch)));
    }
}

TEST(GtConversion, VelocityAndAccelerationInTheCarsFrame) {
    const float h = 0.70710677f;
    Packet p = Driving();
    p.rotation[1] = h;  // yawed 90 degrees: world +x is the car's +z
    p.rotation[3] = h;
    p.velocity[0] = 10.0f;
    const float before[3] = {9.0f, 0.0f, 0.0f};
    const GtMotionRecord r = RecordOf(p, before);
    EXPECT_NEAR(r.localVelocity[0], 0.0, 1e-5);
    EXPECT_NEAR(r.localVelocity[1], 0.0, 1e-5);
    EXPECT_NEAR(r.localVelocity[2], 10.0, 1e-5);
    EXPECT_NEAR(r.localAcceleration[2], 60.0, 1e-3);  // 1 m/s in 1/60 s

    // Without rotation the x and y components change sign, z keeps it.
    Packet q = Driving();
    q.velocity[0] = 1.0f;
    q.velocity[1] = 2.0f;
    q.velocity[2] = 3.0f;
    const GtMotionRecord s = RecordOf(q);
    EXPECT_DOUBLE_EQ(s.localVelocity[0], -1.0);
    EXPECT_DOUBLE_EQ(s.localVelocity[1], -2.0);
    EXPECT_DOUBLE_EQ(s.localVelocity[2], 3.0);
}

TEST(GtConversion, CopiedSlots) {
    Packet p = Driving();
    auto value = [](int offset) { return static_cast<float>(offset) + 0.25f; };
    p.f3C = value(0x3C);
    p.f4C = 50.0f;
    p.f50 = value(0x50);
    p.f58 = value(0x58);
    p.f5C = value(0x5C);
    for (int i = 0; i < 4; ++i) {
        p.f60[i] = value(0x60 + 4 * i);
        p.fA4[i] = value(0xA4 + 4 * i);
        p.fB4[i] = value(0xB4 + 4 * i);
    }
    for (int i = 0; i < 12; ++i)
        p.fC4[i] = value(0xC4 + 4 * i);
    for (int i = 0; i < 10; ++i)
        p.fFC[i] = value(0xFC + 4 * i);
    p.fF4 = value(0xF4);
    p.fF8 = value(0xF8);
    p.byte91 = 91;
    p.byte92 = 92;
    p.word8A = 0x8A8A;
    const GtMotionRecord r = RecordOf(p);

    struct Slot {
        int recordOffset;
        double expected;
    };
    const Slot table[] = {
        {72, value(0xA4)},
        {96, value(0xB0)},
        {104, 2.0 * value(0xB4)},
        {128, 2.0 * value(0xC0)},
        {136, value(0x3C)},
        {144, value(0x5C)},
        {160, value(0x58)},
        {168, value(0x50)},
        {176, 50.0 * 3.6},
        {192, value(0xC4)},
        {216, value(0xD0)},
        {224, value(0xD4)},
        {248, value(0xE0)},
        {256, value(0x60)},
        {280, value(0x6C)},
        {288, value(0xE4)},
        {312, value(0xF0)},
        {320, value(0xF4)},
        {328, 92.0},
        {336, 91.0},
        {344, value(0xF8)},
        {392, value(0x3C)},
        {400, value(0xFC)},
        {472, value(0x120)},
        {488, 0x8A8A},
        {152, 0.0},
        {480, 0.0},
        {496, 0.0},
        {552, 0.0},
    };
    for (const Slot& s : table) {
        double got;
        std::memcpy(&got, reinterpret_cast<const char*>(&r) + s.recordOffset, sizeof got);
        EXPECT_DOUBLE_EQ(got, s.expected) << "record offset " << s.recordOffset;
    }
    EXPECT_EQ(r.always2, 2);
}

TEST(GtConversion, RoadPlaneTerms) {
    // Flat road, car level: the side axis is +x, and the terms split the acceleration.
    Packet p = Driving();
    p.velocity[0] = 1.0f / 60;
    p.velocity[1] = 2.0f / 60;
    p.velocity[2] = 3.0f / 60;
    const float still[3] = {};
    GtMotionRecord r = RecordOf(p, still);
    EXPECT_NEAR(r.sideAcceleration, -1.0, 1e-5);
    EXPECT_NEAR(r.normalAcceleration, -2.0, 1e-5);
    EXPECT_NEAR(r.forwardAcceleration, 3.0, 1e-5);
    EXPECT_DOUBLE_EQ(r.roadPitch, 0.0);
    EXPECT_DOUBLE_EQ(r.roadRoll, 0.0);

    // A road rising ahead by 0.1 rad: with the car level only the z term of row 2 sees it.
    p.roadNormal[1] = static_cast<float>(std::cos(0.1));
    p.roadNormal[2] = static_cast<float>(std::sin(0.1));
    r = RecordOf(p);
    EXPECT_NEAR(r.roadPitch, -0.1, 1e-6);

    // No road normal at all: zero road terms, no division by zero.
    p.roadNormal[0] = p.roadNormal[1] = p.roadNormal[2] = 0.0f;
    r = RecordOf(p);
    EXPECT_EQ(r.roadPitch, 0.0);
    EXPECT_EQ(r.sideAcceleration, 0.0);
    EXPECT_EQ(r.normalAcceleration, 0.0);
}

TEST(GtConversion, WarmUpAfterConnectAndAfterLoading) {
    Converter c;
    Packet p = Driving();
    p.velocity[2] = 5.0f;
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kNothing);  // first after connect
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);

    Packet loading = p;
    loading.flags = gtlink::kFlagLoading;
    loading.velocity[2] = 0.0f;
    EXPECT_EQ(c.Convert(loading, kPacketInterval), Outcome::kNothing);
    EXPECT_EQ(c.Convert(loading, kPacketInterval), Outcome::kNothing);
    EXPECT_EQ(c.warmUp(), 1);
    // The next packet measures its acceleration against the velocity kept while loading, not
    // against the one from before the loading phase.
    p.velocity[2] = 0.0f;
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);
    EXPECT_DOUBLE_EQ(c.record().localAcceleration[2], 0.0);

    c.Reset();  // a new connection warms up again
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kNothing);
}

TEST(GtConversion, PausedGoesHomeUntilOnTrackAndRunning) {
    Converter c;
    Packet p = Driving();
    c.Convert(p, kPacketInterval);
    struct Step {
        std::uint16_t flags;
        Outcome expected;
    };
    const Step steps[] = {
        {gtlink::kFlagOnTrack, Outcome::kRecord},
        {gtlink::kFlagOnTrack | gtlink::kFlagPaused, Outcome::kGoHome},
        {gtlink::kFlagPaused, Outcome::kGoHome},
        {0, Outcome::kGoHome},  // running, but not on track
        {gtlink::kFlagOnTrack, Outcome::kRecord},
    };
    for (const Step& s : steps) {
        p.flags = s.flags;
        EXPECT_EQ(c.Convert(p, kPacketInterval), s.expected) << "flags " << s.flags;
    }
    EXPECT_EQ(c.Convert(p, 0.0), Outcome::kGoHome);  // no time step: no acceleration either
}

TEST(GtConversion, GearNibble) {
    Converter c;
    Packet p = Driving();
    c.Convert(p, kPacketInterval);
    struct Step {
        std::uint8_t gearByte;
        int gear;
    };
    const Step steps[] = {{0x03, 3}, {0x00, 3}, {0x0F, 0}, {0x00, 0}, {0x45, 5}, {0xF0, 5}};
    for (const Step& s : steps) {
        p.gearByte = s.gearByte;
        ASSERT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);
        EXPECT_EQ(c.record().gear, s.gear) << "gear byte " << int{s.gearByte};
    }
}

TEST(GtConversion, NonFiniteValuesGiveNoRecordAndLeaveTheStateAlone) {
    Converter c;
    Packet p = Driving();
    c.Convert(p, kPacketInterval);
    ASSERT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        Packet broken = p;
        broken.velocity[2] = v;
        EXPECT_EQ(c.Convert(broken, kPacketInterval), Outcome::kNothing);
        broken = p;
        broken.fFC[9] = v;
        EXPECT_EQ(c.Convert(broken, kPacketInterval), Outcome::kNothing);
    }
    // Finite values whose acceleration overflows are refused as well.
    Packet huge = p;
    huge.velocity[0] = std::numeric_limits<float>::max();
    EXPECT_EQ(c.Convert(huge, 1e-300), Outcome::kNothing);
    // The velocity of the refused packets was not kept: no jump in the next record.
    EXPECT_EQ(c.Convert(p, kPacketInterval), Outcome::kRecord);
    EXPECT_DOUBLE_EQ(c.record().localAcceleration[2], 0.0);
}

}  // namespace
