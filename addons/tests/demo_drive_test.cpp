// What the README demo shows: the telemetry player's drive, sent as F1 2020 datagrams over
// loopback to the built F1 adapter, stepped through the motion engine with the demo's settings
// (scripts/demo-settings.txt, applied as scripts/demo.sh applies them) and the default actuator
// layout, on the injectable clock at the game's sampling period. Within the first 20 s every
// actuator moves by a part of its stroke a person can see; no target ever reaches a stroke end;
// and the body and seat actuators never stand still for long while the car is on track.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <platform/clock.h>
#include <platform/socket.h>
#include <settings/hardware_setting_files.h>
#include <settings/ini_file_motion.h>
#include <settings/setting_editor.h>

#include "addon_library_fixture.h"
#include "cueing.h"
#include "game_output.h"
#include "synthetic_drive.h"

namespace {

namespace fs = std::filesystem;

constexpr in_addr_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr int kOpeningSeconds = 20;
/// The least part of its stroke every actuator moves within the opening.
constexpr double kVisibleShare = 0.15;
/// The longest time a body or seat actuator may hold one target while the car is on track.
constexpr double kLongestStillSeconds = 8.0;

/// The assignment lines of the demo's settings file (comments and blank lines left out).
std::vector<std::string> DemoSettingLines() {
    std::ifstream in(fs::path(RIG_SOURCE_DIR) / "scripts" / "demo-settings.txt");
    EXPECT_TRUE(in) << "scripts/demo-settings.txt";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

/// The motion engine with one layout and one setting, recording what every controller axis
/// is sent per step (lock vibration counted at both ends of its swing).
class AxisRecorder final : public engine::ActuatorCommandSink {
  public:
    AxisRecorder(const ActuatorSetting& layout, const tagSETTING_DATA& setting) {
        layout_ = layout;
        EXPECT_EQ(cueing_.SetActuatorSetting(&layout_), 0);
        EXPECT_EQ(cueing_.SetState(&setting.body, &setting.chair, &setting.bodyBase, nullptr), 0);
        cueing_.SetSlewLimit(engine::kDefaultSlewLimit);
    }
    void Step(const PhysicsData& sample, double seconds) {
        now_ = seconds;
        cueing_.Step(&sample.motion, &sample.status, &board_, 0, nullptr, *this);
    }
    engine::SentPosition LastSent(int axis) const override { return sent_.At(axis); }
    int SendActuator(const ActuatorSlot& slot, const ActuatorMove&, const ActuatorTarget& target,
                     const BoardInfo&, int, engine::CommandSource source) override {
        sent_.Note(slot.INF_AXISNO, target.position, source);
        Axis& a = axes[slot.INF_AXISNO];
        a.stroke = slot.INF_STROKE;
        const int swing = target.vibration != 0 ? target.amplitude : 0;
        a.low = std::min(a.low, target.position - swing);
        a.high = std::max(a.high, target.position + swing);
        if (now_ < kOpeningSeconds) {
            a.openingLow = std::min(a.openingLow, target.position);
            a.openingHigh = std::max(a.openingHigh, target.position);
        }
        if (a.times.empty() || a.targets.back() != target.position) {
            a.times.push_back(now_);
            a.targets.push_back(target.position);
        }
        return 0;
    }

    struct Axis {
        int stroke = 0;
        int low = 1 << 30, high = -(1 << 30);                // the whole drive
        int openingLow = 1 << 30, openingHigh = -(1 << 30);  // its first 20 s
        std::vector<double> times;                           ///< when the target changed ...
        std::vector<int> targets;                            ///< ... and to what
    };
    std::map<int, Axis> axes;  ///< by controller axis number

  private:
    ActuatorSetting layout_{};
    engine::MotionCueing cueing_;
    BoardInfo board_{};
    engine::SentPositions sent_;
    double now_ = 0.0;
};

/// True while the drive is out on track at `seconds` (not in the pit lane or the box).
bool OnTrack(const player::SyntheticDrive& drive, double seconds) {
    return !drive.At(seconds).inPit;
}

TEST(DemoDrive, MovesEveryActuatorVisiblyWithinItsStroke) {
    // The demo's settings file, written line by line as rig-settings writes it.
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("rig_demo_drive_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const std::string& line : DemoSettingLines())
        ASSERT_EQ(settings::SetPlainValue(folder / "Setting.ini", line), "") << line;

    auto addon = addon_test::LoadAddon(addon_test::AddonPath("addon_f1"));
    ASSERT_TRUE(addon.library);
    tagSETTING_DATA factory{};
    ASSERT_EQ(addon.fn.GetDefaultSettingData(u"F1_2020.exe", &factory.body, &factory.chair,
                                             &factory.bodyBase, &factory.game),
              1);
    tagSETTING_DATA setting{};
    settings::CIniFileSetting motion;
    ASSERT_EQ(motion.BuildPath(folder), 1);
    ASSERT_EQ(motion.Load(u"f1_2020.exe", &setting, &factory), 1);
    ActuatorSetting layout{};
    settings::CIniFileActuatorSetting actuators;
    ASSERT_EQ(actuators.BuildPath(folder), 1);
    ASSERT_EQ(actuators.Load(&layout), 1);
    fs::remove_all(folder);

    platform::Socket probe = platform::Socket::Udp();
    ASSERT_TRUE(probe.Bind(kLoopback, 0));
    setting.game.GAME_PORT = probe.LocalPort();
    probe.Close();
    ASSERT_EQ(addon.fn.InitializeDLL(nullptr, &setting), 1);
    platform::Socket sender = platform::Socket::Udp();
    platform::ManualClock clock(1000);
    platform::SetClockForTesting(&clock);

    const player::SyntheticDrive drive;
    const int tickMs = setting.game.GAME_SAMPLING > 0 ? setting.game.GAME_SAMPLING : 30;
    const int ticks = static_cast<int>(drive.loopSeconds() * 1000.0) / tickMs;
    AxisRecorder engine(layout, setting);
    int samples = 0;
    for (int t = 0; t < ticks; ++t) {
        const double seconds = t * tickMs / 1000.0;
        const auto datagram = player::EncodeF1MotionPacket(drive.At(seconds));
        ASSERT_EQ(sender.SendTo(datagram.data(), datagram.size(), kLoopback,
                                static_cast<std::uint16_t>(setting.game.GAME_PORT)),
                  static_cast<int>(datagram.size()));
        clock.Advance(tickMs);
        PhysicsData sample{};
        if (addon.fn.GetDataPhysics(u"f1_2020.exe", &sample) == 1) {
            engine.Step(sample, seconds);
            ++samples;
        }
    }
    platform::SetClockForTesting(nullptr);
    addon.fn.FinalizeDLL();
    EXPECT_EQ(samples, ticks) << "every datagram was taken";

    // The default layout drives eight controller axes.
    ASSERT_EQ(engine.axes.size(), 8u);
    for (const auto& [number, a] : engine.axes) {
        SCOPED_TRACE("axis " + std::to_string(number));
        std::printf("axis %d: %d..%d over the drive, %d..%d in its first %d s (stroke 0..%d)\n",
                    number, a.low, a.high, a.openingLow, a.openingHigh, kOpeningSeconds, a.stroke);
        EXPECT_GE(a.openingHigh - a.openingLow, kVisibleShare * a.stroke)
            << "moves visibly within the opening";
        EXPECT_GT(a.low, 0) << "never at the stroke's lower end";
        EXPECT_LT(a.high, a.stroke) << "never at the stroke's upper end";
        // The body (1-4) and the seat (5, 6) follow every acceleration: on track none of them
        // holds a target for long. (7 and 8 turn with slides only.)
        if (number > 6)
            continue;
        for (std::size_t k = 1; k < a.times.size(); ++k) {
            const double from = a.times[k - 1];
            const double to = a.times[k];
            if (OnTrack(drive, from) && OnTrack(drive, to)) {
                EXPECT_LE(to - from, kLongestStillSeconds) << "still from " << from << " s";
            }
        }
    }
}

}  // namespace
