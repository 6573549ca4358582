// Garbage telemetry against the built adapters and the motion engine together: whatever arrives
// on the game port or in the game's shared memory, every actuator target stays inside the band
// that the real drive produces. The adapters are loaded from bin/addon as the host loads them,
// datagrams go over loopback, the shared-memory pages are real, and the engine is the cueing
// step with the library's slew limit, on the injectable clock (30 ms per tick).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <ormmap/telemetry_block.h>
#include <platform/clock.h>
#include <platform/shared_memory.h>
#include <platform/socket.h>
#include <settings/hardware_setting_files.h>

#include "actuator_command.h"
#include "addon_library_fixture.h"
#include "cueing.h"
#include "game_output.h"
#include "plugin_telemetry.h"
#include "synthetic_drive.h"

namespace {

using addon_test::AddonPath;
using addon_test::LoadAddon;
using addon_test::LoadedAddon;

constexpr in_addr_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr int kTickMs = 30;
constexpr int kDriveTicks = 20 * 1000 / kTickMs;  // the first 20 s of the drive

/// Lowest and highest target each slot was sent.
struct Band {
    std::int32_t low[kActuatorSlotCount];
    std::int32_t high[kActuatorSlotCount];
    Band() {
        std::fill(std::begin(low), std::end(low), std::numeric_limits<std::int32_t>::max());
        std::fill(std::begin(high), std::end(high), std::numeric_limits<std::int32_t>::min());
    }
};

/// The engine side: one cueing object with the factory motion settings of a game and the
/// default actuator layout, recording the band of every slot it drives.
tagSETTING_DATA FactorySetting(const AddonFunctions& fn, const char16_t* exe) {
    tagSETTING_DATA setting{};
    EXPECT_EQ(fn.GetDefaultSettingData(exe, &setting.body, &setting.chair, &setting.bodyBase,
                                       &setting.game),
              1);
    return setting;
}

class Engine final : public engine::ActuatorCommandSink {
  public:
    explicit Engine(const tagSETTING_DATA& setting) {
        ActuatorSetting layout = settings::DefaultActuatorSetting();
        EXPECT_EQ(cueing_.SetActuatorSetting(&layout), 0);
        EXPECT_EQ(cueing_.SetState(&setting.body, &setting.chair, &setting.bodyBase, nullptr), 0);
        cueing_.SetSlewLimit(engine::kDefaultSlewLimit);
        EXPECT_EQ(cueing_.SendDefaultPositions(&board_, 0, *this), 0);
    }
    void Step(const PhysicsData& sample) {
        cueing_.Step(&sample.motion, &sample.status, &board_, 0, nullptr, *this);
    }
    int SendActuator(const ActuatorSlot& slot, const ActuatorMove&, const ActuatorTarget& target,
                     const BoardInfo&, int, engine::CommandSource source) override {
        const auto index = static_cast<std::size_t>(&slot - &cueing_.actuatorSetting().slot[0]);
        band.low[index] = std::min(band.low[index], target.position);
        band.high[index] = std::max(band.high[index], target.position);
        ++commands;
        sent_.Note(slot.INF_AXISNO, target.position, source);
        return 0;
    }
    engine::SentPosition LastSent(int axis) const override { return sent_.At(axis); }

    Band band;
    int commands = 0;

  private:
    engine::MotionCueing cueing_;
    BoardInfo board_{};
    engine::SentPositions sent_;
};

/// Garbage that passes every check carries the drive's own values, with the absurd one in a
/// field nothing reads (an older-format datagram with one float replaced). The adapter hands
/// on the first sample a poll decodes, so each such datagram holds the real ones back by a
/// sample: the engine then averages the same drive over shifted windows, and while the drive
/// moves that lands a few counts beside the steady run's extremes. So much is allowed (1 % of
/// the stroke); garbage that reached the actuators pinned them to a stroke end.
void ExpectInside(const Band& flood, const Band& steady) {
    const ActuatorSetting layout = settings::DefaultActuatorSetting();
    for (int j = 0; j < kActuatorSlotCount; ++j) {
        if (flood.high[j] < flood.low[j])
            continue;  // not driven
        const std::int32_t margin = layout.slot[j].INF_STROKE / 100;
        EXPECT_GE(flood.low[j], steady.low[j] - margin) << "slot " << j;
        EXPECT_LE(flood.high[j], steady.high[j] + margin) << "slot " << j;
    }
}

/// Datagrams of garbage, one kind per flood.
class Garbage {
  public:
    explicit Garbage(std::uint32_t seed) : random_(seed) {}

    std::vector<std::uint8_t> RandomBytes() {
        std::vector<std::uint8_t> d(Below(1500) + 1);
        for (auto& b : d)
            b = static_cast<std::uint8_t>(Below(256));
        return d;
    }
    /// A real F1 2020 motion-packet header (format, version, packet id 0, player car 0) with
    /// random bytes behind it.
    std::vector<std::uint8_t> F1HeaderWithRandomBody(const player::DriveState& s) {
        std::vector<std::uint8_t> d = player::EncodeF1MotionPacket(s);
        for (std::size_t i = 24; i < d.size(); ++i)
            d[i] = static_cast<std::uint8_t>(Below(256));
        return d;
    }
    /// Finite floats far outside anything physical, of random sign and size (1e3 to 1e38).
    float AbsurdFloat() {
        const float magnitude =
            std::pow(10.0f, 3.0f + 35.0f * static_cast<float>(Below(1000)) / 1000.0f);
        return Below(2) != 0 ? magnitude : -magnitude;
    }
    /// The older Codemasters datagram of the drive with every float replaced by an absurd one,
    /// or (every other time) with one float replaced: one wrong field is enough to refuse.
    std::vector<std::uint8_t> AbsurdOldFormat(const player::DriveState& s) {
        std::vector<std::uint8_t> d = player::EncodeCodemastersDatagram(s);
        const std::size_t floats = d.size() / 4;
        const bool all = Below(2) == 0;
        const std::size_t one = Below(static_cast<std::uint32_t>(floats));
        for (std::size_t k = 0; k < floats; ++k) {
            if (all || k == one) {
                const float f = AbsurdFloat();
                std::memcpy(&d[4 * k], &f, 4);
            }
        }
        return d;
    }
    /// Fills `size` bytes with random bytes or with absurd floats.
    void Scribble(std::uint8_t* block, std::size_t size, bool floats) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            if (floats) {
                const float f = AbsurdFloat();
                std::memcpy(block + i, &f, 4);
            } else {
                const std::uint32_t r = random_();
                std::memcpy(block + i, &r, 4);
            }
        }
    }

    /// Fills `size` bytes with random bytes, or writes absurd finite doubles (1e3 to 1e38):
    /// into every double, or (every other time) into one, the rest left as they are.
    void ScribbleDoubles(std::uint8_t* block, std::size_t size, bool absurd) {
        if (!absurd) {
            Scribble(block, size, false);
            return;
        }
        const std::size_t doubles = size / 8;
        const bool all = Below(2) == 0;
        const std::size_t one = Below(static_cast<std::uint32_t>(doubles));
        for (std::size_t k = 0; k < doubles; ++k) {
            if (all || k == one) {
                const double d = AbsurdFloat();
                std::memcpy(block + 8 * k, &d, 8);
            }
        }
    }

  private:
    std::uint32_t Below(std::uint32_t n) { return random_() % n; }
    std::mt19937 random_;
};

/// A UDP adapter listening on a free loopback port, with a sender.
class UdpRig {
  public:
    explicit UdpRig(const char* addon, const char16_t* exe) : addon_(LoadAddon(AddonPath(addon))) {
        exe_ = exe;
        if (!addon_.library)
            return;
        platform::Socket probe = platform::Socket::Udp();
        EXPECT_TRUE(probe.Bind(kLoopback, 0));
        port_ = probe.LocalPort();
        probe.Close();
        setting = FactorySetting(addon_.fn, exe_);
        setting.game.GAME_PORT = port_;
        ok_ = addon_.fn.InitializeDLL(nullptr, &setting) == 1;
        sender_ = platform::Socket::Udp();
    }
    ~UdpRig() {
        if (addon_.library)
            addon_.fn.FinalizeDLL();
    }
    bool ok() const { return ok_; }

    tagSETTING_DATA setting{};
    void Send(const std::vector<std::uint8_t>& d) {
        ASSERT_EQ(sender_.SendTo(d.data(), d.size(), kLoopback, port_), static_cast<int>(d.size()));
    }
    /// One tick: the datagrams sent so far are read; a sample, when one is accepted, is stepped.
    bool Tick(Engine& engine, platform::ManualClock& clock) const {
        PhysicsData sample{};
        clock.Advance(kTickMs);
        if (addon_.fn.GetDataPhysics(exe_, &sample) != 1)
            return false;
        engine.Step(sample);
        return true;
    }

  private:
    LoadedAddon addon_;
    const char16_t* exe_;
    std::uint16_t port_ = 0;
    platform::Socket sender_;
    bool ok_ = false;
};

class TelemetryFloods : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetClockForTesting(&clock_); }
    void TearDown() override { platform::SetClockForTesting(nullptr); }
    platform::ManualClock clock_{1000};
    player::SyntheticDrive drive_;
};

TEST_F(TelemetryFloods, GamePortFloodsLeaveTargetsInsideTheDrivesBand) {
    UdpRig rig("addon_f1", u"F1_2020.exe");
    ASSERT_TRUE(rig.ok());
    auto drive = [&](int tick) { return drive_.At(tick * kTickMs / 1000.0); };

    Engine steady(rig.setting);
    int samples = 0;
    for (int t = 0; t < kDriveTicks; ++t) {
        rig.Send(player::EncodeF1MotionPacket(drive(t)));
        samples += rig.Tick(steady, clock_);
    }
    ASSERT_EQ(samples, kDriveTicks);
    ASSERT_GT(steady.commands, 0);

    struct Flood {
        const char* name;
        std::vector<std::uint8_t> (*datagram)(Garbage&, const player::DriveState&);
    } floods[] = {
        {"random bytes", [](Garbage& g, const player::DriveState&) { return g.RandomBytes(); }},
        {"F1 header, random body",
         [](Garbage& g, const player::DriveState& s) { return g.F1HeaderWithRandomBody(s); }},
        {"older format, absurd floats",
         [](Garbage& g, const player::DriveState& s) { return g.AbsurdOldFormat(s); }},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        Garbage garbage(20261213);
        Engine flooded(rig.setting);
        for (int t = 0; t < kDriveTicks; ++t) {
            // Four datagrams of garbage before every real one: the adapter reads up to ten
            // per poll, so each poll meets the garbage first.
            for (int k = 0; k < 4; ++k)
                rig.Send(flood.datagram(garbage, drive(t)));
            rig.Send(player::EncodeF1MotionPacket(drive(t)));
            rig.Tick(flooded, clock_);
        }
        ExpectInside(flooded.band, steady.band);
    }
}

/// Exclusive use of a set of named blocks for the length of a test (other tests use the names
/// too; in a namespace of its own the test has them to itself).
class Blocks {
  public:
    explicit Blocks(std::vector<std::pair<std::string, std::size_t>> wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            blocks_.clear();
            for (const auto& [name, size] : wanted) {
                auto b = platform::SharedMemory::Create(name, size);
                if (!b)
                    break;
                blocks_.push_back(std::move(b));
            }
            if (blocks_.size() == wanted.size())
                return;
            blocks_.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "blocks stayed busy";
    }
    bool ok() const { return !blocks_.empty(); }
    std::uint8_t* at(std::size_t i) { return static_cast<std::uint8_t*>(blocks_[i]->data()); }

  private:
    std::vector<std::unique_ptr<platform::SharedMemory>> blocks_;
};

/// What the Kart Racing Pro plug-in publishes for a moment of the drive: the game's record
/// (the fields its conversion reads) turned into a sample by the plug-in's own code.
void PublishKartSample(std::uint8_t* block, const player::DriveState& s) {
    const std::span<std::uint8_t> bytes(block, ormmap::kBlockBytes);
    std::uint32_t slotSize = 0;
    std::memcpy(&slotSize, block + offsetof(ormmap::TelemetryBlock, slotSize), 4);
    if (slotSize == 0)
        ormmap::InitializeBlock(bytes);
    std::uint8_t game[200] = {};
    const auto put = [&game](std::size_t offset, auto value) {
        std::memcpy(game + offset, &value, sizeof value);
    };
    constexpr double kDeg = 180.0 / std::numbers::pi;
    put(0, static_cast<std::int32_t>(s.rpm));
    put(8, static_cast<float>(s.waterTemp));
    put(12, static_cast<std::int32_t>(s.gear));
    put(16, static_cast<float>(s.fuel));
    put(20, static_cast<float>(s.speed));
    put(36, static_cast<float>(-s.speed * std::cos(s.heading)));  // world velocity
    put(44, static_cast<float>(-s.speed * std::sin(s.heading)));
    put(48, static_cast<float>(-s.lateralG));
    put(52, static_cast<float>(-s.verticalG));
    put(56, static_cast<float>(-s.longitudinalG));
    put(96, static_cast<float>(-s.heading * kDeg));
    put(100, static_cast<float>(-s.pitch * kDeg));
    put(104, static_cast<float>(-s.roll * kDeg));
    put(108, static_cast<float>(s.bestLapTime));
    for (int w = 0; w < 4; ++w)
        put(140 + 4 * static_cast<std::size_t>(w), static_cast<float>(s.wheelSpeed[w]));
    ASSERT_TRUE(
        ormmap::PublishRecord(bytes, ormmap::ConvertTelemetry(ormmap::Game::KartRacingPro, game)));
}

TEST_F(TelemetryFloods, SharedMemoryGarbageLeavesTargetsInsideTheDrivesBand) {
    struct Game {
        const char* addon;
        const char16_t* exe;
        std::vector<std::pair<std::string, std::size_t>> blocks;
        std::size_t scribbled;  ///< the block garbage is written into (the motion one)
        void (*write)(Blocks&, const player::DriveState&);
        /// How garbage gets there; null: written over the whole block.
        void (*garbage)(Blocks&, Garbage&, bool absurd) = nullptr;
    } games[] = {
        {"addon_ac",
         u"acs.exe",
         {{"Local\\acpmf_physics", player::kAcPhysicsBytes},
          {"Local\\acpmf_graphics", player::kAcGraphicsBytes},
          {"Local\\acpmf_static", player::kAcStaticBytes}},
         0,
         [](Blocks& b, const player::DriveState& s) {
             player::WriteAcPages(s, b.at(0), b.at(1), b.at(2));
         }},
        {"addon_race07",
         u"Race_Steam.exe",
         {{"$Race$", player::kRace07Bytes}},
         0,
         [](Blocks& b, const player::DriveState& s) { player::WriteRace07Block(s, b.at(0)); }},
        // The plug-ins' block: garbage published as the plug-in publishes, in a slot with a
        // valid header and format version, so the sample itself is what the reader must refuse.
        {"addon_krp_mxb",
         u"kart.exe",
         {{ormmap::kBlockName, ormmap::kBlockBytes}},
         0,
         [](Blocks& b, const player::DriveState& s) { PublishKartSample(b.at(0), s); },
         [](Blocks& b, Garbage& g, bool absurd) {
             ormmap::PublishedRecord r = ormmap::InitialRecord();
             g.ScribbleDoubles(reinterpret_cast<std::uint8_t*>(&r.sample), sizeof r.sample, absurd);
             ASSERT_TRUE(ormmap::PublishRecord({b.at(0), ormmap::kBlockBytes}, r));
         }},
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.addon);
        Blocks blocks(game.blocks);
        ASSERT_TRUE(blocks.ok());
        LoadedAddon addon = LoadAddon(AddonPath(game.addon));
        ASSERT_TRUE(addon.library);
        tagSETTING_DATA setting = FactorySetting(addon.fn, game.exe);
        ASSERT_EQ(addon.fn.InitializeDLL(nullptr, &setting), 1);
        Engine steady(setting);
        auto poll = [&](Engine& engine) {
            PhysicsData sample{};
            if (addon.fn.GetDataPhysics(game.exe, &sample) != 1)
                return false;
            engine.Step(sample);
            return true;
        };
        int samples = 0;
        for (int t = 0; t < kDriveTicks; ++t) {
            game.write(blocks, drive_.At(t * kTickMs / 1000.0));
            clock_.Advance(kTickMs);
            samples += poll(steady);
        }
        ASSERT_EQ(samples, kDriveTicks);

        const std::size_t size = game.blocks[game.scribbled].second;
        for (bool floats : {false, true}) {
            SCOPED_TRACE(floats ? "absurd floats" : "random bytes");
            Garbage garbage(7);
            Engine flooded(setting);
            for (int t = 0; t < kDriveTicks; ++t) {
                // Garbage where the game writes, read by the adapter; then the game's own page.
                if (game.garbage != nullptr)
                    game.garbage(blocks, garbage, floats);
                else
                    garbage.Scribble(blocks.at(game.scribbled), size, floats);
                poll(flooded);
                game.write(blocks, drive_.At(t * kTickMs / 1000.0));
                clock_.Advance(kTickMs);
                poll(flooded);
            }
            ExpectInside(flooded.band, steady.band);
        }
        addon.fn.FinalizeDLL();
    }
}

}  // namespace
