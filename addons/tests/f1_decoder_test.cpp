// Decoding of Codemasters datagrams: which packets give a sample, and the older datagram's rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <ormcs/angles.h>
#include "f1_decoder.h"

namespace {

using addon::ByteView;
using addon::f1::DecodeDatagram;
using addon::f1::GameRules;
using addon::f1::LapState;
using addon::f1::RulesForExe;

/// An older-format datagram of `floats` floats (37 or more), car driving straight ahead.
std::vector<uint8_t> OldDatagram(int floats = 38) {
    std::vector<float> f(static_cast<std::size_t>(floats), 0.0f);
    f[0] = 100.0f;  // time
    f[1] = 12.5f;   // lap time
    f[7] = 20.0f;   // speed m/s
    f[8] = 20.0f;   // velocity x (world), along the car's heading below
    f[11] = -1.0f;  // right vector x: heading acos(1) = 0
    f[33] = 3.0f;   // gear
    f[34] = 0.5f;   // lateral g
    f[35] = -1.0f;  // longitudinal g
    f[36] = 2.0f;   // lap
    if (floats >= 38)
        f[37] = 650.0f;  // engine rate / 10
    f[25] = 1.0f;
    f[26] = 2.0f;
    f[27] = 3.0f;
    f[28] = 4.0f;
    std::vector<uint8_t> bytes(f.size() * 4);
    std::memcpy(bytes.data(), f.data(), bytes.size());
    return bytes;
}

void SetFloat(std::vector<uint8_t>& d, int index, float v) {
    std::memcpy(&d[4 * index], &v, 4);
}

/// A modern packet of `year` with the given id and player index, long enough for motion.
std::vector<uint8_t> ModernPacket(uint16_t year, uint8_t id, uint8_t player,
                                  std::size_t length = 1464) {
    std::vector<uint8_t> d(length, 0);
    std::memcpy(d.data(), &year, 2);
    const bool y2018 = year == 2018;
    d[y2018 ? 2 : 4] = 1;         // packet version
    d[y2018 ? 3 : 5] = id;        // packet id
    d[y2018 ? 20 : 22] = player;  // player index
    return d;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> d, std::size_t length) {
    d.resize(length);
    return d;
}

bool Decode(const std::vector<uint8_t>& d, PhysicsData& out, LapState& state,
            const GameRules& rules = {}) {
    std::memset(&out, 0, sizeof out);
    return DecodeDatagram(ByteView(d.data(), d.size()), rules, state, out);
}

TEST(F1Decoder, PacketSelection) {
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        bool sample;
    };
    std::vector<Case> cases = {
        {"2020 motion", ModernPacket(2020, 0, 0), true},
        {"2020 car telemetry (id 6), long enough for the older format", ModernPacket(2020, 6, 0),
         false},
        {"2019 lap data (id 2)", ModernPacket(2019, 2, 3, 1347), false},
        {"2018 event (id 3)", ModernPacket(2018, 3, 0, 200), false},
        {"2018 motion", ModernPacket(2018, 0, 19, 1341), true},
        {"2020 motion cut before the local velocity", ModernPacket(2020, 0, 0, 1435), false},
        {"2020 motion just long enough", ModernPacket(2020, 0, 21, 1436), true},
        {"2021 header only", ModernPacket(2021, 0, 0, 24), false},
        {"2019 motion with player index 20 and shorter than the older format",
         ModernPacket(2019, 0, 20, 100), false},
        {"unknown format 2022, short", ModernPacket(2022, 0, 0, 100), false},
        {"empty", {}, false},
        {"older format, 147 bytes", Cut(OldDatagram(37), 147), false},
        {"older format, 148 bytes", OldDatagram(37), true},
    };
    for (const Case& c : cases) {
        PhysicsData d;
        LapState state;
        EXPECT_EQ(Decode(c.datagram, d, state), c.sample) << c.what;
    }
}

// Speed, gear and team come from the packets beside motion, for the player's car only, and a
// packet cut short or with values no car has never costs the motion sample.
TEST(F1Decoder, PlayerCarFromTelemetryAndParticipantsPackets) {
    LapState lap;
    addon::f1::PlayerCar car;
    PhysicsData out{};
    auto decode = [&](const std::vector<uint8_t>& d) {
        std::memset(&out, 0, sizeof out);
        return DecodeDatagram(ByteView(d.data(), d.size()), {}, lap, car, out);
    };
    std::vector<uint8_t> telemetry = ModernPacket(2020, 6, 2, 1307);
    const uint16_t speed = 65535;  // no car goes this fast: left out, motion kept
    std::memcpy(&telemetry[24 + 2 * 58], &speed, 2);
    telemetry[24 + 2 * 58 + 15] = 4;
    EXPECT_FALSE(decode(telemetry));
    EXPECT_FALSE(decode(Cut(ModernPacket(2020, 4, 2, 1213), 24 + 1 + 2 * 54 + 10)));  // cut short
    ASSERT_TRUE(decode(ModernPacket(2020, 0, 2)));
    EXPECT_EQ(out.status.speed, 0.0);
    EXPECT_EQ(out.status.gear, 0);
    EXPECT_EQ(out.status.name[0], u'\0');

    const uint16_t plausible = 180;
    std::memcpy(&telemetry[24 + 2 * 58], &plausible, 2);
    EXPECT_FALSE(decode(telemetry));
    std::vector<uint8_t> participants = ModernPacket(2020, 4, 2, 1213);
    participants[25 + 2 * 54 + 2] = 9;
    EXPECT_FALSE(decode(participants));
    ASSERT_TRUE(decode(ModernPacket(2020, 0, 2)));
    EXPECT_EQ(out.status.speed, 180.0);
    EXPECT_EQ(out.status.gear, 4);
    EXPECT_EQ(std::u16string(out.status.name), u"team 9");
}

TEST(F1Decoder, PlayerIndexOutOfRangeFallsThroughToOlderFormat) {
    // A 2021 header with player index 22 is not a motion packet; at 148 bytes or more the bytes
    // are read as an older datagram instead.
    std::vector<uint8_t> d = ModernPacket(2021, 0, 22, 160);
    PhysicsData out;
    LapState state;
    ASSERT_TRUE(Decode(d, out, state));
    EXPECT_EQ(
        out.status.rpm, 10.0f * [&] {
            float v;
            std::memcpy(&v, &d[148], 4);
            return v;
        }());
    EXPECT_EQ(out.status.position, -1);
    EXPECT_EQ(out.status.waterTemp, -1.0);
}

TEST(F1Decoder, OlderFormatMapping) {
    PhysicsData out;
    LapState state;
    ASSERT_TRUE(Decode(OldDatagram(), out, state));
    // Heading 0 => yaw -pi/2; travel along world x => atan2(0, 20) = 0; slip = +pi/2.
    EXPECT_NEAR(out.motion.yaw, -ormcs::kPi / 2, 1e-12);
    EXPECT_NEAR(out.motion.localVelX, 20.0, 1e-9);
    EXPECT_NEAR(out.motion.localVelZ, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(out.motion.gX, 9.8 * 0.5);
    EXPECT_DOUBLE_EQ(out.motion.gZ, 9.8);
    EXPECT_EQ(out.motion.gY, 0.0);
    EXPECT_DOUBLE_EQ(out.motion.wheelRotRL, 3.6);
    EXPECT_DOUBLE_EQ(out.motion.wheelRotRR, 7.2);
    EXPECT_DOUBLE_EQ(out.motion.wheelRotFL, 3.6 * 3);
    EXPECT_DOUBLE_EQ(out.motion.wheelRotFR, 3.6 * 4);
    EXPECT_DOUBLE_EQ(out.status.speed, 72.0);
    EXPECT_EQ(out.status.gear, 3);
    EXPECT_EQ(out.status.lapCount, 2);
    EXPECT_DOUBLE_EQ(out.status.lapTime, 12.5);
    EXPECT_DOUBLE_EQ(out.status.rpm, 6500.0);
    EXPECT_DOUBLE_EQ(out.status.runningTime, 100.0);  // never stood still: time - 0
    for (double v : {out.status.waterTemp, out.status.oilTemp, out.status.fuel, out.status.boost,
                     out.status.lapTimeS1, out.status.lapTimeS2, out.status.bestLapTimeS1,
                     out.status.bestLapTimeS2, out.status.revLimit}) {
        EXPECT_EQ(v, -1.0);
    }
    EXPECT_EQ(out.status.position, -1);
    EXPECT_EQ(out.status.name[0], u'\0');
}

TEST(F1Decoder, RpmOnlyFrom152Bytes) {
    for (int floats : {37, 38}) {
        PhysicsData out;
        LapState state;
        std::vector<uint8_t> d = OldDatagram(38);
        d.resize(static_cast<std::size_t>(floats) * 4 + (floats == 37 ? 3 : 0));  // 151 / 152
        ASSERT_TRUE(Decode(d, out, state));
        EXPECT_EQ(out.status.rpm, floats == 37 ? -1.0 : 6500.0) << d.size() << " bytes";
    }
}

TEST(F1Decoder, GearAndSpeedRulesPerExecutable) {
    struct Case {
        const char16_t* exe;
        int gear;
        double speed;
    };
    const Case cases[] = {
        {u"F1_2015.exe", 2, 72.0}, {u"f1_2019_dx12.exe", 2, 72.0}, {u"dirt4.exe", 3, 72.0},
        {u"F1_2020.exe", 3, 72.0}, {u"WRCG.exe", 3, 20.0},         {nullptr, 3, 72.0},
    };
    for (const Case& c : cases) {
        PhysicsData out;
        LapState state;
        ASSERT_TRUE(Decode(OldDatagram(), out, state, RulesForExe(c.exe)));
        EXPECT_EQ(out.status.gear, c.gear);
        EXPECT_DOUBLE_EQ(out.status.speed, c.speed);
    }
}

TEST(F1Decoder, WrcGenerationsIgnoresLapTimeZero) {
    const GameRules wrc = RulesForExe(u"wrcg.exe");
    ASSERT_TRUE(wrc.wrcGenerations);
    std::vector<uint8_t> d = OldDatagram();
    SetFloat(d, 1, 0.0f);
    PhysicsData out;
    LapState state;
    EXPECT_FALSE(Decode(d, out, state, wrc));
    EXPECT_EQ(state.previousLap, 0);  // nothing taken from that datagram
    EXPECT_TRUE(Decode(d, out, state, RulesForExe(u"dirt4.exe")));
}

TEST(F1Decoder, BestLapAndStationaryBookkeeping) {
    LapState state;
    PhysicsData out;
    auto lap = [&](float lapNumber, float lapTime, float time = 100.0f, bool still = false) {
        std::vector<uint8_t> d = OldDatagram();
        SetFloat(d, 36, lapNumber);
        SetFloat(d, 1, lapTime);
        SetFloat(d, 0, time);
        if (still)
            SetFloat(d, 8, 0.0f);
        EXPECT_TRUE(Decode(d, out, state));
    };
    // First sample after load with lap > 0: best lap = previous lap time, still 0 then.
    lap(2, 10.0f);
    EXPECT_EQ(out.status.bestLapTime, 0.0);
    // A new session (lap counter back) forgets it.
    lap(1, 30.0f);
    EXPECT_EQ(out.status.bestLapTime, -1.0);
    lap(1, 50.0f);
    EXPECT_EQ(out.status.bestLapTime, 30.0);  // negative best, lap > 0: previous lap time
    lap(2, 1.0f);
    EXPECT_EQ(out.status.bestLapTime, 30.0);  // 30 is not greater than the previous 50
    // Standing still sets the reference; running time counts from there.
    lap(2, 2.0f, 200.0f, true);
    EXPECT_EQ(out.status.runningTime, 0.0);
    lap(2, 3.0f, 212.5f);
    EXPECT_EQ(out.status.runningTime, 12.5);
}

TEST(F1Decoder, NonFiniteOrOutOfRangeValuesGiveNoSampleAndKeepState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int index;
        float value;
    };
    // Finite nonsense too: a unit-vector component of 2 (clamping it would make a plausible
    // angle out of garbage), 1e30 m/s, an acceleration of 100 g.
    for (const Case& c : {Case{8, nan}, Case{11, inf}, Case{34, nan}, Case{36, 3e9f},
                          Case{33, -inf}, Case{37, inf}, Case{11, 2.0f}, Case{13, -2.0f},
                          Case{13, 1e30f}, Case{15, -1e30f}, Case{8, 1e30f}, Case{34, 100.0f}}) {
        std::vector<uint8_t> d = OldDatagram();
        SetFloat(d, c.index, c.value);
        PhysicsData out;
        LapState state;
        EXPECT_FALSE(Decode(d, out, state)) << "float " << c.index;
        EXPECT_EQ(state.previousLap, 0);
        EXPECT_EQ(state.bestLap, -1.0);
    }
    std::vector<uint8_t> m = ModernPacket(2020, 0, 0);
    const float bad = nan;
    std::memcpy(&m[24 + 48], &bad, 4);  // yaw of car 0
    PhysicsData out;
    LapState state;
    EXPECT_FALSE(Decode(m, out, state));
}

TEST(F1Decoder, RightVectorSlightlyOverUnitStillGivesAngles) {
    std::vector<uint8_t> d = OldDatagram();
    SetFloat(d, 11, -1.0000001f);
    SetFloat(d, 12, 1.0000001f);
    PhysicsData out;
    LapState state;
    ASSERT_TRUE(Decode(d, out, state));
    EXPECT_NEAR(out.motion.roll, -ormcs::kPi / 2, 1e-6);
}

TEST(AngleRules, WrapAndShorterDifference) {
    using ormcs::kPi;
    using ormcs::ShortestAngleDiff;
    using ormcs::WrapAngle;
    EXPECT_DOUBLE_EQ(WrapAngle(kPi), kPi);
    EXPECT_DOUBLE_EQ(WrapAngle(-kPi), -kPi);
    EXPECT_NEAR(WrapAngle(3 * kPi / 2), -kPi / 2, 1e-12);
    EXPECT_NEAR(WrapAngle(-5 * kPi / 2), -kPi / 2, 1e-12);
    EXPECT_NEAR(ShortestAngleDiff(3.0, -3.0), 2 * kPi - 6.0, 1e-12);
    EXPECT_NEAR(ShortestAngleDiff(-3.0, 3.0), 6.0 - 2 * kPi, 1e-12);
    EXPECT_NEAR(ShortestAngleDiff(0.5, -0.5), -1.0, 1e-12);
    EXPECT_NEAR(ShortestAngleDiff(-0.5, 0.25), 0.75, 1e-12);
    EXPECT_TRUE(std::isnan(WrapAngle(std::nan(""))));
}

}  // namespace
