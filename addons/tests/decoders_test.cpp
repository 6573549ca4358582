// Decoders of the other adapters: Forza, KartKraft, the shared-memory blocks of Assetto Corsa,
// RACE 07 and GTR2, GTR2's process-memory walk, and the checks on iRacing's block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ac_decoder.h"
#include "forza_decoder.h"
#include "gtr2_decoder.h"
#include "iracing_memory.h"
#include "kartkraft_decoder.h"
#include "kartkraft_frame_generated.h"
#include "race07_decoder.h"

namespace {

using addon::ByteView;

// Copies the object bytes of v into the buffer at offset in the host's own byte order, so each
// fake page, datagram or block below holds its values in the native layout the decoders read back.
template <typename T>
void Put(std::vector<uint8_t>& d, std::size_t offset, T v) {
    std::memcpy(&d[offset], &v, sizeof v);
}

// Zeroes every byte of the sample, padding included, so that the memcmp in
// FrameWithoutMotionIsAnAllZeroSample compares defined bytes and each test starts from a known
// state.
PhysicsData Cleared() {
    PhysicsData d;
    std::memset(&d, 0, sizeof d);
    return d;
}

// ---- Forza ----

TEST(ForzaDecoder, LengthRules) {
    // The velocity float at offset 32 comes out negated: 7.0 becomes localVelX -7.0.
    std::vector<uint8_t> d(331, 0);  // the longer datagram of the later titles
    Put(d, 32, 7.0f);
    PhysicsData out = Cleared();
    ASSERT_TRUE(addon::forza::DecodeDatagram(ByteView(d.data(), d.size()), out));
    EXPECT_EQ(out.motion.localVelX, -7.0);
    out = Cleared();
    // The same bytes cut to 232 still decode, and 231 is refused, so 232 is the shortest datagram
    // the decoder takes.
    EXPECT_TRUE(addon::forza::DecodeDatagram(ByteView(d.data(), 232), out));
    out = Cleared();
    EXPECT_FALSE(addon::forza::DecodeDatagram(ByteView(d.data(), 231), out));
    // One non-finite float at offset 60 makes the whole datagram fail, however long it is.
    Put(d, 60, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(addon::forza::DecodeDatagram(ByteView(d.data(), d.size()), out));
}

// ---- KartKraft ----

std::vector<uint8_t> KartFrame(bool withMotion, float base = 1.0f) {
    // Builds a serialized frame. With motion, its ten fields hold base + 0 through base + 9, so
    // with base 1 each decoded value (f0 = 1 ... f9 = 10) shows which field it came from.
    flatbuffers::FlatBufferBuilder b;
    flatbuffers::Offset<kartkraft_wire::Motion> motion;
    if (withMotion) {
        motion = kartkraft_wire::CreateMotion(b, base, base + 1, base + 2, base + 3, base + 4,
                                              base + 5, base + 6, base + 7, base + 8, base + 9);
    }
    // The Motion table is finished before the frame table is started, because a flatbuffers
    // builder cannot build two tables at once.
    kartkraft_wire::FrameBuilder frame(b);
    if (withMotion)
        frame.add_motion(motion);
    b.Finish(frame.Finish());
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

// With base 1, field fi holds i + 1. So -f8 is -9 and k f1 is 2k: KartKraft's axes are swapped and
// signed into the sample's frame, and the three angles are scaled by k.
TEST(KartKraftDecoder, MotionMapping) {
    const std::vector<uint8_t> d = KartFrame(true);
    PhysicsData out = Cleared();
    ASSERT_TRUE(addon::kartkraft::DecodeDatagram(ByteView(d.data(), d.size()), out));
    const double k = 0.0174444444;
    EXPECT_DOUBLE_EQ(out.motion.localVelX, -9.0);  // -f8
    EXPECT_DOUBLE_EQ(out.motion.localVelY, 10.0);  // f9
    EXPECT_DOUBLE_EQ(out.motion.localVelZ, -8.0);  // -f7
    EXPECT_DOUBLE_EQ(out.motion.gX, -5.0);         // -f4
    EXPECT_DOUBLE_EQ(out.motion.gY, 6.0);          // f5
    EXPECT_DOUBLE_EQ(out.motion.gZ, -4.0);         // -f3
    EXPECT_DOUBLE_EQ(out.motion.roll, k * 2.0);    // k f1
    EXPECT_DOUBLE_EQ(out.motion.pitch, k * 1.0);   // k f0
    EXPECT_DOUBLE_EQ(out.motion.yaw, -k * 3.0);    // -k f2
    // Fields the frame does not carry come out as -1 rather than 0.
    EXPECT_EQ(out.motion.wheelRotRR, -1.0);
    EXPECT_EQ(out.status.speed, -1.0);
    EXPECT_EQ(out.status.gear, -1);
    EXPECT_EQ(out.status.position, -1);
    EXPECT_EQ(out.status.runningTime, -1.0);
}

// A frame that verifies but lacks the motion table still counts as a sample: true, with every byte
// zero.
TEST(KartKraftDecoder, FrameWithoutMotionIsAnAllZeroSample) {
    const std::vector<uint8_t> d = KartFrame(false);
    PhysicsData out = Cleared();
    ASSERT_TRUE(addon::kartkraft::DecodeDatagram(ByteView(d.data(), d.size()), out));
    const PhysicsData zero = Cleared();
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
}

// Every buffer here must fail verification: four truncations of a good frame, a root offset far
// past the end, a corrupted table-to-vtable offset, and 64 bytes of 0xFF.
TEST(KartKraftDecoder, BuffersThatDoNotVerifyGiveNothing) {
    const std::vector<uint8_t> good = KartFrame(true);
    std::vector<std::vector<uint8_t>> bad;
    // Cuts at 1 and 4 bytes, at half the frame, and one byte short of the end.
    for (std::size_t cut : {std::size_t{1}, std::size_t{4}, good.size() / 2, good.size() - 1}) {
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    std::vector<uint8_t> wildRoot = good;
    Put<uint32_t>(wildRoot, 0, 0x7FFFFFF0u);  // root offset far outside
    bad.push_back(wildRoot);
    std::vector<uint8_t> wildTable = good;
    uint32_t root;
    std::memcpy(&root, good.data(), 4);
    // The first word of a flatbuffer is the root table's offset. The table's first word is a
    // signed offset that is subtracted to find its vtable, so -0x40000000 sends the vtable 1 GiB
    // beyond the table.
    Put<int32_t>(wildTable, root, -0x40000000);  // vtable offset pointing past the end
    bad.push_back(wildTable);
    bad.push_back(std::vector<uint8_t>(64, 0xFF));
    for (const auto& d : bad) {
        PhysicsData out = Cleared();
        EXPECT_FALSE(addon::kartkraft::DecodeDatagram(ByteView(d.data(), d.size()), out))
            << d.size() << " bytes";
    }
    PhysicsData out = Cleared();
    // The buffer verifies, but all ten motion fields are NaN, and a non-finite value refuses the
    // frame just as a bad buffer does.
    const std::vector<uint8_t> nan = KartFrame(true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(addon::kartkraft::DecodeDatagram(ByteView(nan.data(), nan.size()), out));
}

}  // namespace

namespace {

// ---- Assetto Corsa ----

struct AcPages {
    // Three zero-filled pages standing in for the physics, graphics and static pages. Each value
    // sits at a distinct offset, so a wrong offset in the decoder shows up as a wrong number.
    std::vector<uint8_t> physics = std::vector<uint8_t>(800, 0);
    std::vector<uint8_t> graphics = std::vector<uint8_t>(1600, 0);
    std::vector<uint8_t> statics = std::vector<uint8_t>(820, 0);
    AcPages() {
        Put(physics, 4, 0.75f);     // gas
        // The page counts gears from one below the sample's numbering: 3 decodes as gear 2.
        Put(physics, 16, 3);        // gear: second
        Put(physics, 20, 6500);     // rpm
        Put(physics, 28, 120.0f);   // km/h
        Put(physics, 32, 3.0f);     // velocity x
        Put(physics, 40, 4.0f);     // velocity z
        // In g: 0.5 becomes gZ -4.9, that is, scaled by -9.8.
        Put(physics, 52, 0.5f);     // acc z, g
        Put(physics, 104, 11.0f);   // wheel FL
        Put(physics, 116, 14.0f);   // wheel RR
        Put(physics, 216, 0.1f);    // roll
        Put(physics, 364, 0.25f);   // clutch
        Put(graphics, 132, 4);      // laps
        Put(graphics, 136, 2);      // position
        Put(graphics, 140, 61234);  // current lap, ms
        Put(graphics, 148, 59000);  // best lap, ms
        // The model name is written as UTF-16 with no terminator of its own; the zeros that follow
        // in the page end it.
        const std::u16string model = u"ks_mazda_mx5_cup";
        std::memcpy(&statics[68], model.data(), model.size() * 2);
        Put(statics, 412, 7500);
    }
    // Clears out before every decode, so no value left from an earlier call can pass a check. pit
    // persists between calls and carries the running-time state.
    bool Decode(addon::ac::PitState& pit, uint32_t now, PhysicsData& out) const {
        out = Cleared();
        return addon::ac::DecodePages(ByteView(physics.data(), physics.size()),
                                      ByteView(graphics.data(), graphics.size()),
                                      ByteView(statics.data(), statics.size()), now, pit, out);
    }
};

TEST(AcDecoder, MappingAndHeadingRule) {
    AcPages pages;
    addon::ac::PitState pit;
    PhysicsData out;
    // Heading 0: b = -3, c = 4 unrotated by cos 0 = 1.
    ASSERT_TRUE(pages.Decode(pit, 5000, out));
    EXPECT_DOUBLE_EQ(out.motion.localVelX, 3.0);
    EXPECT_DOUBLE_EQ(out.motion.localVelZ, -4.0);
    EXPECT_DOUBLE_EQ(out.motion.throttle, 0.75);
    EXPECT_DOUBLE_EQ(out.motion.clutch, 0.25);
    // 0.5 g times -9.8 gives -4.9. Roll is the float 0.1f widened and negated, so the comparison
    // uses the same float value.
    EXPECT_DOUBLE_EQ(out.motion.gZ, -4.9);
    EXPECT_DOUBLE_EQ(out.motion.roll, -static_cast<double>(0.1f));
    EXPECT_EQ(out.motion.wheelRotFL, 11.0);
    EXPECT_EQ(out.motion.wheelRotRR, 14.0);
    EXPECT_EQ(out.status.gear, 2);
    EXPECT_EQ(out.status.rpm, 6500.0);
    EXPECT_EQ(out.status.lapCount, 4);
    EXPECT_EQ(out.status.position, 2);
    EXPECT_DOUBLE_EQ(out.status.lapTime, 61.234);
    EXPECT_DOUBLE_EQ(out.status.bestLapTime, 59.0);
    // -1 marks a value the game does not give. lapTimeS1 is not -1: it carries the pit flag, 0 out
    // of the pit and 1 in it (see RunningTimeCountsFromThePit).
    EXPECT_EQ(out.status.waterTemp, -1.0);
    EXPECT_EQ(out.status.lapTimeS1, 0.0);
    EXPECT_EQ(out.status.lapTimeS2, -1.0);
    // The integer at statics offset 412 becomes the rev limit.
    EXPECT_EQ(out.status.revLimit, 7500.0);
    EXPECT_EQ(std::u16string(out.status.name), u"ks_mazda_mx5_cup");

    // A quarter turn rotates the velocity; a heading outside [-pi, pi] leaves it as it is.
    Put(pages.physics, 208, 1.5707964f);
    ASSERT_TRUE(pages.Decode(pit, 5000, out));
    // b' = cos h b - sin h c = -4, c' = cos h c + sin h b = -3; the sample holds -b', -c'.
    EXPECT_NEAR(out.motion.localVelX, 4.0, 1e-6);
    EXPECT_NEAR(out.motion.localVelZ, 3.0, 1e-6);
    // 4.0 rad lies beyond pi, so no rotation is applied. The heading still reaches yaw, negated
    // and unclamped.
    Put(pages.physics, 208, 4.0f);
    ASSERT_TRUE(pages.Decode(pit, 5000, out));
    EXPECT_DOUBLE_EQ(out.motion.localVelX, 3.0);
    EXPECT_DOUBLE_EQ(out.motion.localVelZ, -4.0);
    EXPECT_DOUBLE_EQ(out.motion.yaw, -4.0);
}

// The PitState carries the pit reference across calls, so these decodes must run in this order.
TEST(AcDecoder, RunningTimeCountsFromThePit) {
    AcPages pages;
    addon::ac::PitState pit;
    PhysicsData out;
    // Never in the pit since load: the tick counter itself.
    ASSERT_TRUE(pages.Decode(pit, 123456, out));
    EXPECT_DOUBLE_EQ(out.status.runningTime, 123.456);
    // oilTemp carries the same running time as runningTime.
    EXPECT_DOUBLE_EQ(out.status.oilTemp, 123.456);
    // Graphics offset 160 set to 1 means in the pit: running time restarts at 0, the pit flag
    // shows in lapTimeS1, and the reference becomes 200000 ms.
    Put(pages.graphics, 160, 1);
    ASSERT_TRUE(pages.Decode(pit, 200000, out));
    EXPECT_EQ(out.status.runningTime, 0.0);
    EXPECT_EQ(out.status.lapTimeS1, 1.0);
    Put(pages.graphics, 160, 0);
    // Out of the pit at 230500 ms: 230500 - 200000 = 30500 ms, or 30.5 s.
    ASSERT_TRUE(pages.Decode(pit, 230500, out));
    EXPECT_DOUBLE_EQ(out.status.runningTime, 30.5);
    // The 32-bit tick wraps; the difference still counts forward.
    pit.pitReferenceMs = 0xFFFFF000u;
    ASSERT_TRUE(pages.Decode(pit, 0x1000u, out));
    // 0x1000 - 0xFFFFF000 in 32-bit unsigned arithmetic is 0x2000 = 8192 ms, or 8.192 s.
    EXPECT_DOUBLE_EQ(out.status.runningTime, 8.192);
}

TEST(AcDecoder, ShortPagesAndUnterminatedModel) {
    AcPages pages;
    addon::ac::PitState pit;
    PhysicsData out;
    // Fills 33 UTF-16 units from offset 68 with no zero among them. The decoded name keeps exactly
    // 33.
    for (int i = 0; i < 33; ++i)
        Put<char16_t>(pages.statics, 68 + 2 * i, u'x');
    ASSERT_TRUE(pages.Decode(pit, 1, out));
    EXPECT_EQ(std::u16string(out.status.name).size(), 33u);
    // The clutch float sits at 364 to 367, so a physics page of 367 bytes is one byte short, and
    // the decode fails instead of reading past it.
    pages.physics.resize(367);
    EXPECT_FALSE(pages.Decode(pit, 1, out));
}

// ---- RACE 07 ----

TEST(Race07Decoder, MappingAndShortBlock) {
    // RACE 07's block: engine speeds in rad/s, speed in m/s, one lap-time float at 68.
    std::vector<uint8_t> b(256, 0);
    Put(b, 24, 500.0f);  // rad/s
    Put(b, 28, 800.0f);
    Put(b, 56, 50.0f);  // m/s
    Put(b, 60, 3);
    Put(b, 68, 85.5f);
    Put(b, 80, 7);
    Put(b, 88, 4);
    Put(b, 160, 0.5f);
    Put(b, 172, 2.0f);
    PhysicsData out = Cleared();
    ASSERT_TRUE(addon::race07::DecodeBlock(ByteView(b.data(), b.size()), out));
    // rad/s times 9.549 gives revolutions per minute. Speed is m/s times 3.6: 50 becomes 180 km/h.
    EXPECT_DOUBLE_EQ(out.status.rpm, 500.0 * 9.549);
    EXPECT_DOUBLE_EQ(out.status.revLimit, 800.0 * 9.549);
    EXPECT_DOUBLE_EQ(out.status.speed, 180.0);
    EXPECT_EQ(out.status.lapCount, 3);
    EXPECT_EQ(out.status.position, 7);
    EXPECT_EQ(out.status.gear, 4);
    EXPECT_EQ(out.status.lapTime, 85.5);
    // Lap time and best lap both come from the single float at offset 68.
    EXPECT_EQ(out.status.bestLapTime, 85.5);
    EXPECT_EQ(out.motion.yaw, -0.5);
    EXPECT_EQ(out.motion.gY, -2.0);
    EXPECT_EQ(out.motion.wheelRotFL, 0.0);  // 0, not -1: wheel detection runs on zeros
    EXPECT_EQ(out.status.boost, -1.0);
    EXPECT_EQ(out.status.runningTime, -1.0);
    out = Cleared();
    // The fields used end at byte 176, yet 179 bytes are already refused: the decoder requires a
    // longer block than the fields it reads.
    EXPECT_FALSE(addon::race07::DecodeBlock(ByteView(b.data(), 179), out));
}

// ---- GTR2 ----

TEST(Gtr2Decoder, SharedMemoryBlockVersions) {
    // The GTR2 block is a version integer at byte 0 followed by a raw PhysicsData at byte 8.
    std::vector<uint8_t> b(addon::gtr2::kBlockBytes, 0);
    PhysicsData in = Cleared();
    in.motion.heaveFL = 9.0;
    in.motion.throttle = 1.0;
    in.motion.localVelZ = -33.0;
    in.status.speed = 120.0;
    in.status.gear = 3;
    in.status.boost = 1.5;
    in.status.runningTime = 42.0;
    for (int i = 0; i < 64; ++i)
        in.status.name[i] = u'A';  // no terminator from the writer
    // Copies the sample's bytes as they are, so the block's layout is the host's own PhysicsData
    // layout.
    std::memcpy(&b[8], &in, sizeof in);
    for (int32_t version : {2, 3, 4}) {
        Put(b, 0, version);
        PhysicsData out = Cleared();
        const bool ok = addon::gtr2::DecodeBlock(ByteView(b.data(), b.size()), out);
        // Only version 3 is accepted; 2 and 4 give false and are not checked further.
        EXPECT_EQ(ok, version == 3) << version;
        if (!ok)
            continue;
        // Of the values written, the decoder zeroes heaveFL and throttle and sets boost to -1,
        // keeping the rest.
        EXPECT_EQ(out.motion.heaveFL, 0.0);
        EXPECT_EQ(out.motion.throttle, 0.0);
        EXPECT_EQ(out.motion.localVelZ, -33.0);
        EXPECT_EQ(out.status.speed, 120.0);
        EXPECT_EQ(out.status.gear, 3);
        EXPECT_EQ(out.status.boost, -1.0);
        EXPECT_EQ(out.status.runningTime, 42.0);
        // 64 units with no terminator come back as 63, so the name always ends in a zero within
        // the field.
        EXPECT_EQ(std::u16string(out.status.name).size(), 63u);
    }
    PhysicsData out = Cleared();
    EXPECT_FALSE(addon::gtr2::DecodeBlock(ByteView(b.data(), b.size() - 1), out));
}

// The version text is 20 characters with digits at positions 1, 7, 13 and 19. Only "1000" (version
// 1) and "1100" (version 2) are recognized; anything else, or text that is too short, gives 0.
TEST(Gtr2Decoder, VersionText) {
    auto text = [](char a, char b, char c, char d) {
        std::string t(20, ' ');
        t[1] = a;
        t[7] = b;
        t[13] = c;
        t[19] = d;
        return t;
    };
    const std::map<std::string, int> cases = {
        {text('1', '0', '0', '0'), 1}, {text('1', '1', '0', '0'), 2}, {text('1', '2', '0', '0'), 0},
        {text('2', '0', '0', '0'), 0}, {text('1', '0', '1', '0'), 0}, {text('1', '0', '0', '9'), 0},
    };
    for (const auto& [t, version] : cases) {
        EXPECT_EQ(addon::gtr2::VersionFromText(ByteView(t.data(), t.size())), version);
    }
    EXPECT_EQ(addon::gtr2::VersionFromText(ByteView("x1", 2)), 0);
}

/// Game memory as a sparse map of 4-byte words and name fields.
struct FakeGame {
    // Each write is stored under its start address only, so a read finds a value only at the exact
    // address written. Reads elsewhere succeed with zeros.
    std::map<uint64_t, std::vector<uint8_t>> memory;
    // Any read whose start address is listed here returns false.
    std::vector<uint64_t> failing;
    void Write(uint64_t address, const void* data, std::size_t size) {
        auto& v = memory[address];
        v.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    // The reader captures this, so the FakeGame must outlive every reader taken from it.
    addon::gtr2::MemoryReader Reader() {
        return [this](uint64_t address, void* out, std::size_t size) {
            for (uint64_t f : failing) {
                if (f == address)
                    return false;
            }
            std::memset(out, 0, size);
            auto it = memory.find(address);
            if (it != memory.end()) {
                // A value shorter than the read leaves the rest zero, so the 4-byte words written
                // below also serve wider reads.
                std::memcpy(out, it->second.data(), std::min(size, it->second.size()));
            }
            return true;
        };
    }
};

// Vehicle 0 holds another name and vehicle 2 the player. Entry i of vehicle 2 holds 1 + i as a
// float, or 100 + i as an integer for entries 11, 16 and 17, so each decoded number shows its
// entry.
TEST(Gtr2Decoder, FindsPlayerAndReadsFieldsOfTheVersion) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        FakeGame game;
        // Each version has its own table of base addresses; vehicles sit stride bytes apart from
        // these.
        const auto* base = addon::gtr2::TableForVersion(version);
        ASSERT_NE(base, nullptr);
        const uint32_t stride = base->stride;
        game.Write(base->name, "Someone Else", 13);
        game.Write(base->name + 2 * stride, "Jane \xC9vans", 11);  // Latin-1 capital E acute
        for (std::size_t i = 0; i < addon::gtr2::kEntryCount; ++i) {
            // Entry 9 (speed) shares entry 2's address; only entry 2's value is written there.
            if (base->entries[i] == 0 || i == 9)
                continue;
            // Roll and pitch (entries 6 and 7) are angles and must stay within a turn.
            const bool isAngle = i == 6 || i == 7;
            const float f = isAngle ? 0.1f * static_cast<float>(i) : 1.0f + static_cast<float>(i);
            const int32_t n = 100 + static_cast<int32_t>(i);
            const bool isInt = i == 11 || i == 16 || i == 17;
            if (isInt) {
                game.Write(base->entries[i] + 2 * stride, &n, 4);
            } else {
                game.Write(base->entries[i] + 2 * stride, &f, 4);
            }
        }
        addon::gtr2::AddressTable table = *base;
        // The name is searched in a different case and with é in place of É. After NameToGameText
        // the match is case-insensitive over the Latin-1 letters too.
        const std::string name = addon::gtr2::NameToGameText(u"jane \u00E9VANS");
        ASSERT_TRUE(addon::gtr2::FindPlayerVehicle(game.Reader(), name, table));
        // The search rebases the table onto the matched vehicle: name here, and the entries as
        // well, since the failing read at table.entries[10] below hits vehicle 2's address.
        EXPECT_EQ(table.name, base->name + 2 * stride);

        PhysicsData out = Cleared();
        ASSERT_TRUE(addon::gtr2::ReadVehicleSample(game.Reader(), table, name, out));
        EXPECT_EQ(out.motion.localVelX, 1.0);
        // Entry 8 holds 9.0, stored negated as yaw.
        EXPECT_EQ(out.motion.yaw, -9.0);
        // Entry 9 reads the same address as entry 2 (longitudinal velocity 3.0).
        EXPECT_DOUBLE_EQ(out.status.speed, -3.6 * 3.0);
        EXPECT_DOUBLE_EQ(out.motion.wheelRotFL, out.status.speed);
        // Gear is entry 11, an integer: 100 + 11. Fuel is entry 14's float: 1 + 14 = 15.
        EXPECT_EQ(out.status.gear, 111);
        EXPECT_EQ(out.status.fuel, 15.0);
        EXPECT_EQ(out.status.waterTemp, 0.0);  // address 0 in both tables
        EXPECT_EQ(out.status.revLimit, -1.0);
        EXPECT_EQ(out.status.runningTime, -1.0);
        if (version == 1) {
            // Version 1.0 has no lap data: stays 0, not -1.
            EXPECT_EQ(out.status.lapCount, 0);
            EXPECT_EQ(out.status.position, 0);
            EXPECT_EQ(out.status.lapTime, 0.0);
            EXPECT_EQ(out.status.bestLapTimeS2, 0.0);
        } else {
            // Lap count and position are entries 16 and 17 (116 and 117); lap time and the best
            // second sector are entries 18 and 23 (19.0 and 24.0).
            EXPECT_EQ(out.status.lapCount, 116);
            EXPECT_EQ(out.status.position, 117);
            EXPECT_EQ(out.status.lapTime, 19.0);
            EXPECT_EQ(out.status.bestLapTimeS2, 24.0);
        }

        // Another driver in the seat: no sample. A failed read: no sample.
        game.Write(table.name, "Other", 6);
        // Writing "Other" replaced the name word, so the sample check re-reads the seat and finds
        // another driver.
        out = Cleared();
        EXPECT_FALSE(addon::gtr2::ReadVehicleSample(game.Reader(), table, name, out));
        game.Write(table.name, "JANE \xC9VANS", 11);
        // The name matches again. Now the read of entry 10 fails, so the sample is refused.
        game.failing.push_back(table.entries[10]);
        EXPECT_FALSE(addon::gtr2::ReadVehicleSample(game.Reader(), table, name, out));
        EXPECT_EQ(out.status.gear, 111);  // the other entries were still read
    }
}

// The search covers vehicles 0 to 39 only. It stops at the first failed read (vehicle 1 here), so
// vehicle 3 is never reached.
TEST(Gtr2Decoder, SearchGivesUp) {
    FakeGame game;
    addon::gtr2::AddressTable table = *addon::gtr2::TableForVersion(2);
    // Beyond the first 40 vehicles, or with an empty name, or after a failed read: no match.
    game.Write(table.name + 40 * table.stride, "Late", 5);
    EXPECT_FALSE(addon::gtr2::FindPlayerVehicle(game.Reader(), "Late", table));
    table = *addon::gtr2::TableForVersion(2);
    EXPECT_FALSE(addon::gtr2::FindPlayerVehicle(game.Reader(), "", table));
    game.Write(table.name + 3 * table.stride, "Late", 5);
    game.failing.push_back(table.name + table.stride);
    EXPECT_FALSE(addon::gtr2::FindPlayerVehicle(game.Reader(), "Late", table));
    // A name field without any zero byte is compared over its 256 bytes only.
    EXPECT_FALSE(addon::gtr2::NameMatches(ByteView(std::string(256, 'a').data(), 256), "a"));
    // The same 256 bytes match 256 capital letters, since the comparison ignores case and uses the
    // full field.
    EXPECT_TRUE(addon::gtr2::NameMatches(ByteView(std::string(256, 'a').data(), 256),
                                         std::string(256, 'A')));
}

// ---- iRacing block checks ----

struct IrBlock {
    // Header fields: connected at 4, variable count at 24, variable headers offset at 28, buffer
    // count at 32, row length at 36. Buffer descriptors are 16 bytes from 48, with the tick at +0
    // and the row offset at +4.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2048, 0);
    IrBlock() {
        Put(bytes, 4, 1);     // connected
        Put(bytes, 24, 2);    // variables
        Put(bytes, 28, 112);  // variable headers
        Put(bytes, 32, 2);    // buffers
        Put(bytes, 36, 32);   // row length
        // Row offsets: buffer 0 at 1024 and buffer 1 at 1536, each 32 bytes, both inside the
        // 2048-byte block.
        Put(bytes, 48 + 4, 1024);
        Put(bytes, 64 + 4, 1536);
        // Variable headers are 144 bytes each from 112: the value's row offset at +4 and the name
        // at +16. The two headers end at 400.
        std::memcpy(&bytes[112 + 16], "Speed", 6);
        Put(bytes, 112 + 4, 8);
        std::memcpy(&bytes[112 + 144 + 16], std::string(32, 'N').data(), 32);  // unterminated
        Put(bytes, 112 + 144 + 4, 12);
    }
    ByteView View() const { return ByteView(bytes.data(), bytes.size()); }
};

// Each case starts from a fresh block that passes and changes one field; the header must then be
// refused.
TEST(IRacingBlock, DamagedHeadersGiveNothing) {
    struct Case {
        const char* what;
        std::size_t offset;
        int32_t value;
    };
    // For example, row offset 2040 plus the 32-byte row ends at 2072, past the 2048-byte block.
    const Case cases[] = {
        {"no buffers", 32, 0},
        {"five buffers", 32, 5},
        {"row length zero", 36, 0},
        {"row length beyond the block", 36, 4096},
        {"negative row length", 36, -32},
        {"row outside the block", 48 + 4, 2040},
        {"negative row offset", 64 + 4, -8},
        {"variable headers outside", 28, 2000},
        {"negative variable count", 24, -1},
        {"huge variable count", 24, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        IrBlock b;
        ASSERT_TRUE(addon::iracing::ReadHeader(b.View()).has_value());
        Put(b.bytes, c.offset, c.value);
        EXPECT_FALSE(addon::iracing::ReadHeader(b.View()).has_value()) << c.what;
    }
    IrBlock b;
    // The block is cut one byte before the variable headers begin.
    EXPECT_FALSE(addon::iracing::ReadHeader(ByteView(b.bytes.data(), 111)).has_value());
}

TEST(IRacingBlock, VariableLookup) {
    IrBlock b;
    auto header = addon::iracing::ReadHeader(b.View());
    ASSERT_TRUE(header);
    EXPECT_EQ(addon::iracing::FindVariable(b.View(), *header, "Speed"), 8);
    // Names are compared within the 32-byte field only, so 32 and 33 'N's both find the
    // unterminated name. A prefix such as "Spee" does not match.
    EXPECT_EQ(addon::iracing::FindVariable(b.View(), *header, std::string(32, 'N')), 12);
    EXPECT_EQ(addon::iracing::FindVariable(b.View(), *header, std::string(33, 'N')), 12);
    EXPECT_EQ(addon::iracing::FindVariable(b.View(), *header, "Spee"), -1);
    // Offset 29 leaves only 3 bytes of the 32-byte row, too few for the value, so the lookup
    // fails.
    Put(b.bytes, 112 + 4, 29);  // value would end past the 32-byte row
    EXPECT_EQ(addon::iracing::FindVariable(b.View(), *header, "Speed"), -1);
}

// The reader reads one value at row offset 0. It keeps the last tick it saw and returns true only
// for a strictly newer one.
TEST(IRacingBlock, TickRules) {
    IrBlock b;
    addon::iracing::RowReader reader;
    const std::int32_t firstByte = 0;
    reader.Track(&firstByte, 1);
    auto read = [&] {
        auto h = addon::iracing::ReadHeader(b.View());
        return h && reader.ReadLatest(b.View(), *h);
    };
    Put(b.bytes, 48, 10);
    Put(b.bytes, 64, 10);
    // The first read of a fresh reader only records the newest tick and reports no row.
    EXPECT_FALSE(read());  // fresh reader: learns 10
    EXPECT_EQ(reader.lastTick(), 10);
    Put(b.bytes, 64, 11);
    Put<uint8_t>(b.bytes, 1536, 0xAB);
    EXPECT_TRUE(read());
    // Tick 11 in buffer 1 beats 10, so the row at 1536 is read.
    EXPECT_EQ(reader.Value<std::int32_t>(0), 0xAB);  // buffer 1 had the higher count
    EXPECT_FALSE(read());                            // nothing newer
    // Ticks going backwards (game restarted): nothing, then the next higher one is taken.
    Put(b.bytes, 48, 3);
    Put(b.bytes, 64, 2);
    // The newest tick 3 is below the 10 already seen: no row this time, but 3 is remembered, so
    // tick 4 counts as newer.
    EXPECT_FALSE(read());
    EXPECT_EQ(reader.lastTick(), 3);
    Put(b.bytes, 64, 4);
    EXPECT_TRUE(read());
    // Disconnected: nothing, and the last tick is forgotten.
    Put(b.bytes, 4, 0);
    EXPECT_FALSE(read());
    // INT_MAX marks no tick known, so the next connected read behaves like a fresh reader's.
    EXPECT_EQ(reader.lastTick(), INT_MAX);
}

// A block that the writer cut short after its size was looked at: Size() still gives the old
// length, reads stop at the new end.
class CutSource final : public addon::iracing::BlockSource {
  public:
    // Keeps a reference to the bytes, so the vector must outlive the source. Size() reports the
    // full length, while Read refuses anything past end_.
    CutSource(const std::vector<uint8_t>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    std::size_t Size() const override { return bytes_.size(); }
    bool Read(std::size_t offset, void* out, std::size_t size) const override {
        // Comparing size against end_ - offset, after checking offset, keeps offset + size from
        // wrapping.
        if (offset > end_ || size > end_ - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, size);
        return true;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    std::size_t end_;
};

TEST(IRacingBlock, ShortCopiesGiveNothing) {
    IrBlock b;
    Put(b.bytes, 48, 10);
    Put(b.bytes, 64, 11);  // buffer 1 (at 1536) is the newest
    // Cut at 100, the header fields themselves cannot be read.
    EXPECT_FALSE(addon::iracing::ReadHeader(CutSource(b.bytes, 100)).has_value());
    const auto header = addon::iracing::ReadHeader(CutSource(b.bytes, 1540));
    // Cut at 1540, the row at 1536 ends at 1568, past the cut, yet the header passes because its
    // bounds are checked against Size().
    ASSERT_TRUE(header.has_value()) << "checked against the size seen first";

    // The variable headers end at 400: cut inside the second one, every lookup fails.
    const std::string longName(32, 'N');
    const char* names[] = {"Speed", longName.c_str()};
    // Seeded with 7, so the test shows that the lookup overwrites both.
    int32_t offsets[2] = {7, 7};
    // The cut at 300 falls inside the second variable header (256 to 400). The lookup fails as a
    // whole and sets every offset to -1, even the first, which was readable.
    EXPECT_FALSE(
        addon::iracing::FindVariables(CutSource(b.bytes, 300), *header, names, offsets, 2));
    EXPECT_EQ(offsets[0], -1);
    EXPECT_EQ(offsets[1], -1);
    ASSERT_TRUE(addon::iracing::FindVariables(CutSource(b.bytes, 400), *header, names, offsets, 2));
    EXPECT_EQ(offsets[0], 8);
    EXPECT_EQ(offsets[1], 12);

    // The row is cut: no row, and the tick is not taken as read.
    addon::iracing::RowReader reader;
    reader.Reset();
    Put(b.bytes, 64, 9);
    // Buffer 1 now has tick 9, so buffer 0's 10 is newest; the fresh reader learns 10.
    ASSERT_FALSE(reader.ReadLatest(b.View(), *addon::iracing::ReadHeader(b.View())));  // learns 10
    Put(b.bytes, 64, 11);
    const auto fresh = addon::iracing::ReadHeader(b.View());
    // The newest row ends at 1568, past the cut at 1540. The read fails, and tick 11 is not
    // recorded, so the row can be read once the block is whole.
    EXPECT_FALSE(reader.ReadLatest(CutSource(b.bytes, 1540), *fresh));
    EXPECT_EQ(reader.lastTick(), 10);
    // The writer restored the block: the same row is read.
    EXPECT_TRUE(reader.ReadLatest(b.View(), *fresh));
    EXPECT_EQ(reader.lastTick(), 11);
}

}  // namespace
