// The plug-ins' conversion and triple-buffer publication, natively: a block in ordinary memory,
// game records built byte by byte.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "plugin_telemetry.h"

namespace {

using ormmap::Game;

using Block = std::array<std::uint8_t, ormmap::kBlockBytes>;

// Copies the slot out with memcpy, so the record is read whole wherever it sits in the byte array;
// `slot` must be 0..2, since SlotOffset(3) is 1880 and the copy would run past the block.
ormmap::PublishedRecord SlotOf(const Block& block, int slot) {
    ormmap::PublishedRecord r;
    std::memcpy(&r, block.data() + ormmap::SlotOffset(slot), sizeof r);
    return r;
}

// Reads the header's slotSize straight from byte 4, the offset telemetry_block.h fixes with a
// static_assert, so the test checks the raw layout and not the struct.
std::uint32_t SlotSizeOf(const Block& block) {
    std::uint32_t v;
    std::memcpy(&v, block.data() + 4, sizeof v);
    return v;
}

// True for n == 0; used both on raw block ranges and on fields of a copied record.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] != 0)
            return false;
    }
    return true;
}

/// A record that carries `marker` as its rpm, so each slot's writer can be told apart.
ormmap::PublishedRecord Marked(double marker) {
    // InitialRecord gives version 4 and an all-zero sample, so rpm is the only field that differs
    // between marked records and it tells which publish wrote a slot.
    ormmap::PublishedRecord r = ormmap::InitialRecord();
    r.sample.status.rpm = marker;
    return r;
}

/// A game record of `size` bytes with 32-bit values put at byte offsets.
class GameRecord {
  public:
    // The bytes start at zero, so every offset not Put reads as int 0 or float 0.0f in the
    // conversion.
    explicit GameRecord(std::size_t size) : bytes_(size, 0) {}
    template <typename T>
    GameRecord& Put(std::size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
        return *this;
    }
    const void* data() const { return bytes_.data(); }
    // Narrowed to int because AcceptsTelemetry takes the game's int size.
    int size() const { return static_cast<int>(bytes_.size()); }

  private:
    std::vector<std::uint8_t> bytes_;
};

TEST(PluginBlock, FreshBlockThenStartupRecord) {
    Block block;
    // Filling with 0xCC first makes the zero checks below prove that InitializeBlock clears every
    // byte.
    block.fill(0xCC);
    ormmap::InitializeBlock(block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(SlotSizeOf(block), 624u);
    EXPECT_TRUE(AllZero(block.data() + 8, ormmap::kBlockBytes - 8));

    // latest 1 names slot 0, so the first publish goes to slot 1 and sets the mask to 2, leaving
    // slot 0 all zero.
    ASSERT_TRUE(ormmap::PublishRecord(block, ormmap::InitialRecord()));
    EXPECT_EQ(block[0], 2);
    const auto announced = SlotOf(block, 1);
    EXPECT_EQ(announced.version, 4);
    EXPECT_EQ(announced.pad4, 0);
    EXPECT_TRUE(AllZero(&announced.sample, sizeof announced.sample));
    EXPECT_TRUE(AllZero(block.data() + ormmap::SlotOffset(0), ormmap::kRecordBytes));
}

TEST(PluginBlock, ThreePublishesFromSlotOneWriteSlotsTwoZeroOne) {
    Block block;
    ormmap::InitializeBlock(block);
    // Mask 2 names slot 1, so publishes go 2, 0, 1 and the mask ends at 2 again; slot 2 holds 100,
    // slot 0 holds 101, slot 1 holds 102.
    block[0] = 2;
    const int expectedSlots[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ormmap::PublishRecord(block, Marked(100.0 + i)));
        EXPECT_EQ(block[0], ormmap::kSlotBit[expectedSlots[i]]) << "publish " << i;
    }
    EXPECT_EQ(block[0], 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SlotOf(block, expectedSlots[i]).sample.status.rpm, 100.0 + i);
}

TEST(PluginBlock, SlotChosenFromAnyLatestMask) {
    struct Case {
        std::uint8_t latest;
        int slot;
    };
    // No bit (someone zeroed the header) and stray bits: the lowest of the three bits decides.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 0}, {3, 1}, {6, 2}, {7, 1}, {0xF8, 1}};
    for (const Case& c : cases) {
        Block block;
        ormmap::InitializeBlock(block);
        block[0] = c.latest;
        ASSERT_TRUE(ormmap::PublishRecord(block, Marked(7.0)));
        EXPECT_EQ(block[0], ormmap::kSlotBit[c.slot]) << int(c.latest);
        EXPECT_EQ(SlotOf(block, c.slot).sample.status.rpm, 7.0) << int(c.latest);
    }
}

TEST(PluginBlock, RefusesShortSlotsAndShortBlocks) {
    Block block;
    ormmap::InitializeBlock(block);
    // One byte short of a record: the header check refuses before any write, so the mask stays 1
    // and every slot stays zero.
    const std::uint32_t small = 623;
    std::memcpy(block.data() + 4, &small, sizeof small);
    EXPECT_FALSE(ormmap::PublishRecord(block, Marked(1.0)));
    EXPECT_EQ(block[0], 1);
    EXPECT_TRUE(AllZero(block.data() + 8, ormmap::kBlockBytes - 8));

    // Re-initialising restores slotSize 624, so only the span one byte short of kBlockBytes causes
    // the refusal below.
    ormmap::InitializeBlock(block);
    EXPECT_FALSE(
        ormmap::PublishRecord(std::span(block).first(ormmap::kBlockBytes - 1), Marked(1.0)));
    EXPECT_EQ(block[0], 1);
}

TEST(PluginTelemetry, WhichCallsGiveASample) {
    const GameRecord krp(ormmap::RecordBytesRead(Game::KartRacingPro));
    const GameRecord mxb(ormmap::RecordBytesRead(Game::MxBikes));
    // Wheel speeds end the read range: 140 + 16 = 156 for Kart Racing Pro, 152 + 16 = 168 for MX
    // Bikes.
    EXPECT_EQ(krp.size(), 156);
    EXPECT_EQ(mxb.size(), 168);
    struct Case {
        Game game;
        const void* record;
        int size;
        float time;
        bool accepted;
    };
    // Time matters only for Kart Racing Pro; a size above the read range is accepted because only
    // the first bytes are read, and a negative size fails the size >= 0 test.
    const Case cases[] = {
        {Game::KartRacingPro, krp.data(), krp.size(), 12.5f, true},
        {Game::KartRacingPro, krp.data(), krp.size(), 0.0f, false},  // no session yet
        {Game::KartRacingPro, krp.data(), krp.size(), -1.0f, false},
        {Game::KartRacingPro, krp.data(), 0, 12.5f, false},
        {Game::KartRacingPro, nullptr, krp.size(), 12.5f, false},
        {Game::KartRacingPro, krp.data(), krp.size() - 1, 12.5f, false},  // older, shorter record
        {Game::MxBikes, mxb.data(), mxb.size(), 0.0f, true},  // MX Bikes ignores the time
        {Game::MxBikes, mxb.data(), mxb.size() + 400, -3.0f, true},
        {Game::MxBikes, nullptr, mxb.size(), 1.0f, false},
        {Game::MxBikes, mxb.data(), mxb.size() - 1, 1.0f, false},
        {Game::MxBikes, mxb.data(), -5, 1.0f, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ormmap::AcceptsTelemetry(c.game, c.record, c.size, c.time), c.accepted)
            << "case " << i;
    }
}

TEST(PluginTelemetry, PitchOfTenDegrees) {
    for (Game game : {Game::KartRacingPro, Game::MxBikes}) {
        // 200 bytes covers both games' read ranges.
        GameRecord g(200);
        g.Put(100, 10.0f);
        const auto r = ormmap::ConvertTelemetry(game, g.data());
        // Pitch is negated and turned into radians: -10 · π/180 ≈ -0.17453.
        EXPECT_NEAR(r.sample.motion.pitch, -0.17453, 5e-6);
    }
}

TEST(PluginTelemetry, EveryFieldOfBothGames) {
    for (Game game : {Game::KartRacingPro, Game::MxBikes}) {
        SCOPED_TRACE(game == Game::KartRacingPro ? "Kart Racing Pro" : "MX Bikes");
        GameRecord g(200);
        // rpm sits at offset 0 as an int in Kart Racing Pro and as a float in MX Bikes; both must
        // come out as 9500.0.
        if (game == Game::KartRacingPro)
            g.Put(0, std::int32_t{9500});
        else
            g.Put(0, 9500.0f);
        g.Put(8, 88.5f).Put(12, std::int32_t{3}).Put(16, 4.25f).Put(20, 10.0f);
        // Heading 0 and travel along (3, 4) in the game's frame: slip atan2(4, 3), speed 5.
        g.Put(36, -3.0f).Put(44, -4.0f);
        g.Put(48, 0.5f).Put(52, -1.0f).Put(56, 0.25f);
        g.Put(96, 0.0f).Put(100, -20.0f).Put(104, 30.0f);
        g.Put(108, 61.5f);
        const std::size_t wheels = game == Game::KartRacingPro ? 140 : 152;
        g.Put(wheels, 1.0f).Put(wheels + 4, 2.0f).Put(wheels + 8, 3.0f).Put(wheels + 12, 4.0f);

        const auto r = ormmap::ConvertTelemetry(game, g.data());
        EXPECT_EQ(r.version, 4);
        EXPECT_EQ(r.pad4, 0);
        const MotionBlock& m = r.sample.motion;
        const VehicleStatus& s = r.sample.status;
        // With yaw 0 the slip equals the travel angle atan2(4, 3), so localVelX = 0.6 · 5 = 3 and
        // localVelZ = 0.8 · 5 = 4, within float rounding.
        EXPECT_NEAR(m.localVelX, 3.0, 1e-5);
        EXPECT_EQ(m.localVelY, 0.0);
        EXPECT_NEAR(m.localVelZ, 4.0, 1e-5);
        // Accelerations in g times -9.8: 0.5 gives -4.9, -1 gives 9.8, 0.25 gives -2.45.
        EXPECT_DOUBLE_EQ(m.gX, -4.9);
        EXPECT_DOUBLE_EQ(m.gY, 9.8);
        EXPECT_DOUBLE_EQ(m.gZ, -2.45);
        // Roll 30° and pitch -20° are negated: -π/6 ≈ -0.5235988 and +0.3490659.
        EXPECT_NEAR(m.roll, -0.5235988, 1e-6);
        EXPECT_NEAR(m.pitch, 0.3490659, 1e-6);
        EXPECT_EQ(m.yaw, 0.0);
        // Speeds in m/s times 3.6: wheels 1–4 become 3.6, 7.2, 10.8, 14.4 km/h, and speed 10
        // becomes 36.
        EXPECT_FLOAT_EQ(m.wheelRotFL, 3.6f);
        EXPECT_FLOAT_EQ(m.wheelRotFR, 7.2f);
        EXPECT_FLOAT_EQ(m.wheelRotRL, 10.8f);
        EXPECT_FLOAT_EQ(m.wheelRotRR, 14.4f);
        EXPECT_FLOAT_EQ(s.speed, 36.0f);
        EXPECT_EQ(s.rpm, 9500.0);
        EXPECT_EQ(s.gear, 3);
        EXPECT_EQ(s.waterTemp, 88.5);
        EXPECT_EQ(s.fuel, 4.25);
        EXPECT_EQ(s.bestLapTime, 61.5);
        // Values the games' records lack are set to -1; position, runningTime and name keep
        // InitialRecord's zeros.
        for (double missing : {s.oilTemp, s.boost, s.lapTime, s.lapTimeS1, s.lapTimeS2,
                               s.bestLapTimeS1, s.bestLapTimeS2, s.revLimit})
            EXPECT_EQ(missing, -1.0);
        EXPECT_EQ(s.lapCount, -1);
        EXPECT_EQ(s.position, 0);
        EXPECT_EQ(s.runningTime, 0.0);
        EXPECT_EQ(s.name[0], u'\0');
        // The engine block below the pedals is not written.
        EXPECT_TRUE(AllZero(&m, offsetof(MotionBlock, localVelX)));
    }
}

TEST(PluginTelemetry, YawIsNegatedAndSlipMeasuredFromIt) {
    // Heading 90 degrees in the game: yaw -pi/2. Travel along the game's -x axis (atan2(0, 1) =
    // 0) is a slip of +pi/2 from that heading: all of the speed lands in localVelZ.
    GameRecord g(200);
    g.Put(96, 90.0f).Put(36, -2.0f).Put(44, 0.0f);
    const auto r = ormmap::ConvertTelemetry(Game::MxBikes, g.data());
    EXPECT_NEAR(r.sample.motion.yaw, -1.5707963, 1e-6);
    // cos(π/2) · 2 is only near zero in floating point, hence the tolerance.
    EXPECT_NEAR(r.sample.motion.localVelX, 0.0, 1e-6);
    EXPECT_NEAR(r.sample.motion.localVelZ, 2.0, 1e-6);
}

}  // namespace
