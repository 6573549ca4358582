// The Kart Racing Pro / MX Bikes addon against the block the game-side plug-ins publish: real
// POSIX shared memory under the block's name, written with the plug-ins' own publication code,
// read through the addon loaded with dlopen and through its slot reader directly.
//
// The block's name is fixed, so a test takes it for its whole length and waits while another
// test holds it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include <ormmap/telemetry_block.h>
#include <platform/shared_memory.h>

#include "addon_library_fixture.h"
#include "block_reader.h"
#include "plugin_telemetry.h"

namespace {

using addon_test::AddonPath;
using addon_test::LoadAddon;

/// The block as a plug-in creates it, owned by the test.
class PluginBlock {
  public:
    PluginBlock() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(shm_ = platform::SharedMemory::Create(ormmap::kBlockName, ormmap::kBlockBytes))) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the block's name stayed busy";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ormmap::InitializeBlock(bytes());
    }
    bool ok() const { return shm_ != nullptr; }
    std::span<std::uint8_t> bytes() {
        return {static_cast<std::uint8_t*>(shm_->data()), ormmap::kBlockBytes};
    }
    std::uint8_t& latest() { return bytes()[0]; }
    void Publish(double marker) {
        ormmap::PublishedRecord r = ormmap::InitialRecord();
        r.sample.status.rpm = marker;
        r.sample.status.speed = marker;
        ASSERT_TRUE(ormmap::PublishRecord(bytes(), r));
    }

  private:
    std::unique_ptr<platform::SharedMemory> shm_;
};

int Poll(const AddonFunctions& fn, PhysicsData& out) {
    std::memset(&out, 0x5A, sizeof out);
    return fn.GetDataPhysics(u"kart.exe", &out);
}

bool AllZero(const PhysicsData& d) {
    const PhysicsData zero{};
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

TEST(KrpMxbAddon, SamplesFromThePluginsBlock) {
    auto a = LoadAddon(AddonPath("addon_krp_mxb"));
    ASSERT_TRUE(a.library);
    PhysicsData out;
    {
        PluginBlock block;
        ASSERT_TRUE(block.ok());
        EXPECT_EQ(a.fn.IsSupport(nullptr), 1);
        EXPECT_EQ(a.fn.InitializeDLL(nullptr, nullptr), 1);
        // Fresh: latest names slot 0, which holds no record yet.
        EXPECT_EQ(Poll(a.fn, out), 0);
        EXPECT_TRUE(AllZero(out));
        // Startup's announcement: a sample of zeros.
        ASSERT_TRUE(ormmap::PublishRecord(block.bytes(), ormmap::InitialRecord()));
        EXPECT_EQ(Poll(a.fn, out), 1);
        EXPECT_TRUE(AllZero(out));

        // A game record converted by the plug-in's code comes out as the plug-in built it.
        std::uint8_t game[200] = {};
        const float pitch = 10.0f, speed = 12.0f;
        const std::int32_t gear = 2;
        std::memcpy(game + 100, &pitch, 4);
        std::memcpy(game + 20, &speed, 4);
        std::memcpy(game + 12, &gear, 4);
        const auto record = ormmap::ConvertTelemetry(ormmap::Game::KartRacingPro, game);
        ASSERT_TRUE(ormmap::PublishRecord(block.bytes(), record));
        addon_test::LetTheChangeGateCreditItsLongest();
        ASSERT_EQ(Poll(a.fn, out), 1);
        EXPECT_EQ(std::memcmp(&out, &record.sample, sizeof out), 0);
        EXPECT_NEAR(out.motion.pitch, -0.17453, 5e-6);
        EXPECT_FLOAT_EQ(out.status.speed, 43.2f);
        EXPECT_EQ(out.status.gear, 2);
        EXPECT_EQ(out.status.lapCount, -1);
    }
    // Gone with the game: no sample, not supported.
    EXPECT_EQ(Poll(a.fn, out), 0);
    EXPECT_EQ(a.fn.IsSupport(nullptr), 0);
    EXPECT_EQ(a.fn.FinalizeDLL(), 1);
}

TEST(KrpMxbAddon, RefusesBlocksItCannotTrust) {
    auto a = LoadAddon(AddonPath("addon_krp_mxb"));
    ASSERT_TRUE(a.library);
    PluginBlock block;
    ASSERT_TRUE(block.ok());
    block.Publish(3.0);
    PhysicsData out;
    ASSERT_EQ(Poll(a.fn, out), 1);
    EXPECT_EQ(out.status.rpm, 3.0);

    ASSERT_NE(a.fn.GetDataFailure, nullptr) << "the addon says why a poll gave no sample";
    EXPECT_STREQ(a.fn.GetDataFailure(), "");
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        std::size_t bytes;
        const char* reason;  // how the addon's reason begins
    };
    const std::size_t slot1 = ormmap::SlotOffset(1);
    const Case cases[] = {
        {"slot size 600", 4, 600, 4, "the plug-in's block has records of another size"},
        {"slot size 700", 4, 700, 4, "the plug-in's block has records of another size"},
        {"latest names no slot", 0, 0, 1, "the plug-in's block names no record"},
        {"latest names two slots", 0, 3, 1, "the plug-in's block names no record"},
        {"format version 3", slot1, 3, 4, "the plug-in's records have another format version"},
        {"a NaN rpm", slot1 + 8 + 368 + 4, 0x7FF80000u, 4,
         "the plug-in's sample holds a value no car can have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t saved[4];
        std::memcpy(saved, block.bytes().data() + c.offset, c.bytes);
        std::memcpy(block.bytes().data() + c.offset, &c.value, c.bytes);
        EXPECT_EQ(Poll(a.fn, out), 0);
        EXPECT_TRUE(AllZero(out));
        EXPECT_EQ(std::string(a.fn.GetDataFailure()).rfind(c.reason, 0), 0u)
            << a.fn.GetDataFailure();
        std::memcpy(block.bytes().data() + c.offset, saved, c.bytes);
        ASSERT_EQ(Poll(a.fn, out), 1);
        EXPECT_STREQ(a.fn.GetDataFailure(), "");
    }
    // Cut short by someone else: a short copy, no sample, no fault.
    auto writer = platform::SharedMemory::OpenUnmapped(ormmap::kBlockName);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Resize(ormmap::SlotOffset(1) + 100));
    EXPECT_EQ(Poll(a.fn, out), 0);
    EXPECT_STREQ(a.fn.GetDataFailure(), "the plug-in's block is cut short");
    ASSERT_TRUE(writer->Resize(ormmap::kBlockBytes));
}

/// The reader's view of the real block, with the writer publishing while a slot is copied: the
/// copy of a slot (any read longer than the header) first lets the writer publish
/// `publishesPerCopy[n]` records, n counting the slot copies.
class InterleavedReader {
  public:
    InterleavedReader(PluginBlock& writer, std::vector<int> publishesPerCopy)
        : writer_(writer), plan_(std::move(publishesPerCopy)) {
        shm_ = platform::SharedMemory::OpenForCopy(ormmap::kBlockName);
    }
    std::size_t operator()(std::size_t offset, void* out, std::size_t size) {
        if (size == ormmap::kRecordBytes) {
            const int publishes = copies_ < plan_.size() ? plan_[copies_] : 0;
            ++copies_;
            for (int i = 0; i < publishes; ++i)
                writer_.Publish(next_++);
        }
        return shm_ ? shm_->ReadUpTo(offset, out, size) : 0;
    }
    std::size_t copies() const { return copies_; }

  private:
    PluginBlock& writer_;
    std::vector<int> plan_;
    std::unique_ptr<platform::SharedMemory> shm_;
    std::size_t copies_ = 0;
    double next_ = 100.0;
};

TEST(KrpMxbAddon, SlotChoiceWhileTheWriterPublishes) {
    PluginBlock block;
    ASSERT_TRUE(block.ok());
    struct Case {
        const char* what;
        std::vector<int> publishesPerCopy;
        bool sample;
        double rpm;  // of the sample taken
        std::size_t copies;
    };
    // Before each case slot 1 holds rpm 1 and latest names it.
    const Case cases[] = {
        {"no publish", {0}, true, 1.0, 1},
        // The writer fills slot 2 meanwhile: slot 1 was never touched.
        {"one publish during the copy", {1}, true, 1.0, 1},
        // Slot 2, then slot 0 and latest names slot 0: the next publish goes to slot 1, so the
        // copy may be torn and is made again, from slot 0.
        {"two publishes during the copy", {2}, true, 101.0, 2},
        {"writer overtakes every copy", {2, 2, 2}, false, 0.0, 3},
        {"writer overtakes twice, then rests", {2, 2, 0}, true, 103.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ormmap::InitializeBlock(block.bytes());
        block.Publish(1.0);
        ASSERT_EQ(block.latest(), 2);
        InterleavedReader reader(block, c.publishesPerCopy);
        PhysicsData out{};
        const bool got = addon::krp_mxb::ReadLatestSample(std::ref(reader), out);
        EXPECT_EQ(got, c.sample);
        if (got) {
            EXPECT_EQ(out.status.rpm, c.rpm);
        }
        EXPECT_EQ(reader.copies(), c.copies);
    }
}

}  // namespace
