// Cross-checks the adapters' byte offsets against packets built field by field from the games'
// published structure layouts (written out here as packed structs, independent of the decoders'
// own offset constants).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "f1_decoder.h"
#include "forza_decoder.h"
#include "iracing_memory.h"
#include "sample_rules.h"

namespace {

#pragma pack(push, 1)
// ---- F1 UDP: header of each year ----
struct Header2018 {
    // With pack(1) this header is 2+1+1+8+4+4+1 = 21 bytes, so the first car's motion data begins
    // at byte 21.
    uint16_t packetFormat;
    uint8_t packetVersion;
    uint8_t packetId;
    uint64_t sessionUID;
    float sessionTime;
    uint32_t frameIdentifier;
    uint8_t playerCarIndex;
};
// Two version bytes after packetFormat push every later field on by two: 23 bytes in all.
struct Header2019 {
    uint16_t packetFormat;
    uint8_t gameMajorVersion;
    uint8_t gameMinorVersion;
    uint8_t packetVersion;
    uint8_t packetId;
    uint64_t sessionUID;
    float sessionTime;
    uint32_t frameIdentifier;
    uint8_t playerCarIndex;
};
// The extra secondaryPlayerCarIndex makes this header 24 bytes.
struct Header2020 {
    uint16_t packetFormat;
    uint8_t gameMajorVersion;
    uint8_t gameMinorVersion;
    uint8_t packetVersion;
    uint8_t packetId;
    uint64_t sessionUID;
    float sessionTime;
    uint32_t frameIdentifier;
    uint8_t playerCarIndex;
    uint8_t secondaryPlayerCarIndex;
};
// Six floats, six int16 and six more floats: 24 + 12 + 24 = 60 bytes per car.
struct CarMotionData {
    float worldPositionX, worldPositionY, worldPositionZ;
    float worldVelocityX, worldVelocityY, worldVelocityZ;
    int16_t worldForwardDirX, worldForwardDirY, worldForwardDirZ;
    int16_t worldRightDirX, worldRightDirY, worldRightDirZ;
    float gForceLateral, gForceLongitudinal, gForceVertical;
    float yaw, pitch, roll;
};
// The sizes follow from header, cars and a 120-byte tail of five four-float arrays, nine floats
// and one: 21 + 20*60 + 120 = 1341 for 2018, 23 + 1200 + 120 = 1343 for 2019, and 24 + 22*60 + 120
// = 1464 for 2020.
template <typename Header, int Cars>
struct PacketMotionData {
    Header header;
    CarMotionData carMotionData[Cars];
    // This order differs from the sample's FL, FR, RL, RR, so ExpectMotionMapping fails if the
    // decoder takes these four in their stored order.
    float suspensionPosition[4];  // RL, RR, FL, FR
    float suspensionVelocity[4];
    float suspensionAcceleration[4];
    float wheelSpeed[4];
    float wheelSlip[4];
    float localVelocityX, localVelocityY, localVelocityZ;
    float angularVelocityX, angularVelocityY, angularVelocityZ;
    float angularAccelerationX, angularAccelerationY, angularAccelerationZ;
    float frontWheelsAngle;
};
// ---- Forza data-out ("sled" part) ----
struct ForzaSled {
    int32_t isRaceOn;
    uint32_t timestampMS;
    float engineMaxRpm, engineIdleRpm, currentEngineRpm;
    float accelerationX, accelerationY, accelerationZ;
    float velocityX, velocityY, velocityZ;
    float angularVelocityX, angularVelocityY, angularVelocityZ;
    float yaw, pitch, roll;
    float normalizedSuspensionTravel[4];
    float tireSlipRatio[4];
    float wheelRotationSpeed[4];  // FL, FR, RL, RR
    int32_t wheelOnRumbleStrip[4];
    float wheelInPuddleDepth[4];
    float surfaceRumble[4];
    float tireSlipAngle[4];
    float tireCombinedSlip[4];
    float suspensionTravelMeters[4];
    int32_t carOrdinal, carClass, carPerformanceIndex, drivetrainType, numCylinders;
};
#pragma pack(pop)

// ---- iRacing SDK memory (naturally aligned as the SDK declares it) ----
struct IrsdkVarBuf {
    int tickCount;
    int bufOffset;
    int pad[2];
};
// Ten ints and pad1 fill 48 bytes before varBuf, so numVars is at 24, varHeaderOffset at 28,
// numBuf at 32 and bufLen at 36.
struct IrsdkHeader {
    int ver;
    int status;
    int tickRate;
    int sessionInfoUpdate;
    int sessionInfoLen;
    int sessionInfoOffset;
    int numVars;
    int varHeaderOffset;
    int numBuf;
    int bufLen;
    int pad1[2];
    IrsdkVarBuf varBuf[4];
};
// 4+4+4+1+3+32+64+32 = 144 bytes, with offset at 4 and name at 16 within each entry.
struct IrsdkVarHeader {
    int type;
    int offset;
    int count;
    bool countAsTime;
    char pad[3];
    char name[32];
    char desc[64];
    char unit[32];
};

// Compile-time checks: if a decoder's constant drifts from the published layout, this file stops
// compiling.
static_assert(sizeof(ForzaSled) == addon::forza::kMotionPartBytes);
static_assert(sizeof(IrsdkVarHeader) == addon::iracing::kVarHeaderBytes);
static_assert(sizeof(IrsdkHeader) == addon::iracing::kHeaderBytes);

// Only the player's entry is filled and every other car stays zero, so a decoder reading the wrong
// car index yields zeros and fails the checks.
template <typename Packet>
void FillMotion(Packet& p, int player) {
    p.header.playerCarIndex = static_cast<uint8_t>(player);
    p.header.packetId = 0;
    p.header.packetVersion = 1;
    CarMotionData& c = p.carMotionData[player];
    c.gForceLateral = 0.5f;
    c.gForceLongitudinal = -0.25f;
    c.gForceVertical = 1.5f;
    c.yaw = 0.75f;
    c.pitch = 0.125f;
    c.roll = -0.0625f;
    const float speeds[4] = {10.0f, 11.0f, 12.0f, 13.0f};  // RL RR FL FR
    std::memcpy(p.wheelSpeed, speeds, sizeof speeds);
    p.localVelocityX = 1.25f;
    p.localVelocityY = -2.5f;
    p.localVelocityZ = 30.0f;
}

// The mapping: g forces times 9.8 with longitudinal into gZ negated, pitch and forward velocity
// negated, wheel speeds times 3.6 (FL 12 gives 43.2), and status left zero.
void ExpectMotionMapping(const PhysicsData& d) {
    EXPECT_DOUBLE_EQ(d.motion.localVelX, 1.25);
    EXPECT_DOUBLE_EQ(d.motion.localVelY, -2.5);
    EXPECT_DOUBLE_EQ(d.motion.localVelZ, -30.0);
    EXPECT_DOUBLE_EQ(d.motion.gX, 9.8 * 0.5);
    EXPECT_DOUBLE_EQ(d.motion.gY, 9.8 * 1.5);
    EXPECT_DOUBLE_EQ(d.motion.gZ, -9.8 * -0.25);
    EXPECT_DOUBLE_EQ(d.motion.roll, -0.0625);
    EXPECT_DOUBLE_EQ(d.motion.pitch, -0.125);
    EXPECT_DOUBLE_EQ(d.motion.yaw, 0.75);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotFL, 3.6 * 12.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotFR, 3.6 * 13.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotRL, 3.6 * 10.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotRR, 3.6 * 11.0);
    EXPECT_EQ(d.status.speed, 0.0);
    EXPECT_EQ(d.status.gear, 0);
}

// The year goes only into packetFormat; the rest of the packet starts zeroed and the lap state
// fresh for every call.
template <typename Packet>
void CheckYear(uint16_t year, int player) {
    SCOPED_TRACE(year);
    Packet p{};
    p.header.packetFormat = year;
    FillMotion(p, player);
    PhysicsData d{};
    addon::f1::LapState state;
    ASSERT_TRUE(addon::f1::DecodeDatagram(addon::ByteView(&p, sizeof p), {}, state, d));
    ExpectMotionMapping(d);
}

TEST(PublishedLayouts, F1MotionPacketsOfEveryYear) {
    using P2018 = PacketMotionData<Header2018, 20>;
    using P2019 = PacketMotionData<Header2019, 20>;
    using P2020 = PacketMotionData<Header2020, 22>;
    static_assert(sizeof(P2018) == 1341 && sizeof(P2019) == 1343 && sizeof(P2020) == 1464);
    // Player 19 of 20 and 21 of 22 are each layout's last car, which catches a per-car stride or
    // header length that is off; 2021 is sent in the 2020 layout.
    CheckYear<P2018>(2018, 19);
    CheckYear<P2019>(2019, 0);
    CheckYear<P2019>(2019, 19);
    CheckYear<P2020>(2020, 21);
    CheckYear<P2020>(2021, 7);
}

// Unlike F1, no 9.8 scaling and no wheel reordering here; only the signs of X and Z axes and of
// all three angles are flipped.
TEST(PublishedLayouts, ForzaSled) {
    ForzaSled s{};
    s.accelerationX = 1.0f;
    s.accelerationY = 2.0f;
    s.accelerationZ = 3.0f;
    s.velocityX = 4.0f;
    s.velocityY = 5.0f;
    s.velocityZ = 6.0f;
    s.yaw = 0.5f;
    s.pitch = 0.25f;
    s.roll = 0.125f;
    s.wheelRotationSpeed[0] = 10.0f;
    s.wheelRotationSpeed[1] = 11.0f;
    s.wheelRotationSpeed[2] = 12.0f;
    s.wheelRotationSpeed[3] = 13.0f;
    s.engineMaxRpm = 9000.0f;  // not read
    PhysicsData d{};
    ASSERT_TRUE(addon::forza::DecodeDatagram(addon::ByteView(&s, sizeof s), d));
    EXPECT_DOUBLE_EQ(d.motion.gX, -1.0);
    EXPECT_DOUBLE_EQ(d.motion.gY, 2.0);
    EXPECT_DOUBLE_EQ(d.motion.gZ, -3.0);
    EXPECT_DOUBLE_EQ(d.motion.localVelX, -4.0);
    EXPECT_DOUBLE_EQ(d.motion.localVelY, 5.0);
    EXPECT_DOUBLE_EQ(d.motion.localVelZ, -6.0);
    EXPECT_DOUBLE_EQ(d.motion.yaw, -0.5);
    EXPECT_DOUBLE_EQ(d.motion.pitch, -0.25);
    EXPECT_DOUBLE_EQ(d.motion.roll, -0.125);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotFL, 10.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotFR, 11.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotRL, 12.0);
    EXPECT_DOUBLE_EQ(d.motion.wheelRotRR, 13.0);
    // engineMaxRpm was set above, yet rpm stays zero.
    EXPECT_EQ(d.status.rpm, 0.0);
}

TEST(PublishedLayouts, IRacingHeaderAndVariables) {
    constexpr int kVars = 3;
    constexpr int kRowLen = 64;
    // The variable headers land at 144, 288 and 432, all before the first row at 1024.
    std::vector<uint8_t> block(4096, 0);
    IrsdkHeader h{};
    h.ver = 2;
    h.status = 1;
    h.tickRate = 60;
    h.numVars = kVars;
    h.varHeaderOffset = 144;
    h.numBuf = 3;
    h.bufLen = kRowLen;
    for (int i = 0; i < 3; ++i) {
        // Ticks 100, 107 and 102, so buffer 1 is the newest; rows start at 1024, 1280 and 1536.
        h.varBuf[i].tickCount = 100 + (i == 1 ? 7 : i);
        h.varBuf[i].bufOffset = 1024 + i * 256;
    }
    std::memcpy(block.data(), &h, sizeof h);
    const char* names[kVars] = {"Speed", "RPM", "Gear"};
    for (int i = 0; i < kVars; ++i) {
        IrsdkVarHeader v{};
        v.type = i == 2 ? 2 : 4;
        // Offsets 4, 12 and 20 within a row; types are 4 for Speed and RPM, 2 for Gear.
        v.offset = 8 * i + 4;
        v.count = 1;
        std::strncpy(v.name, names[i], sizeof v.name);
        std::memcpy(block.data() + h.varHeaderOffset + i * sizeof v, &v, sizeof v);
    }
    const float speed = 42.5f;
    // Only buffer 1's row holds the speed; the other rows read zero there, so a reader using a
    // different buffer gets 0.
    std::memcpy(block.data() + h.varBuf[1].bufOffset + 4, &speed, 4);

    const addon::ByteView view(block.data(), block.size());
    const auto header = addon::iracing::ReadHeader(view);
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(header->connected());
    EXPECT_EQ(header->numVars, kVars);
    EXPECT_EQ(header->bufLen, kRowLen);
    EXPECT_EQ(header->tickCount[1], 107);
    EXPECT_EQ(header->bufOffset[2], 1024 + 512);
    EXPECT_EQ(addon::iracing::FindVariable(view, *header, "Speed"), 4);
    EXPECT_EQ(addon::iracing::FindVariable(view, *header, "RPM"), 12);
    EXPECT_EQ(addon::iracing::FindVariable(view, *header, "Gear"), 20);
    EXPECT_EQ(addon::iracing::FindVariable(view, *header, "Lap"), -1);

    addon::iracing::RowReader reader;
    reader.Reset();
    const std::int32_t speedAt = 4;
    reader.Track(&speedAt, 1);
    EXPECT_FALSE(reader.ReadLatest(view, *header));  // first look only learns the tick
    // Raising buffer 1's tick to 108 gives the reader a tick it has not seen, so the second
    // ReadLatest copies a row.
    IrsdkHeader next = h;
    next.varBuf[1].tickCount = 108;
    std::memcpy(block.data(), &next, sizeof next);
    const auto header2 = addon::iracing::ReadHeader(view);
    ASSERT_TRUE(reader.ReadLatest(view, *header2));
    EXPECT_EQ(reader.Value<float>(0), speed);  // the row of buffer 1, the one with the highest tick
}

}  // namespace
