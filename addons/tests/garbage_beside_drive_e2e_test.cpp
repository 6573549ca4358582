// The whole program with a hostile sender beside the real drive: the board simulator decodes
// the frames, the telemetry player sends the drive as F1 2020 under the game's name, the
// console follows it, and this test floods the game port on loopback. Each axis must stay in the
// band the drive alone gives, move no more per tick than the drive alone does, and follow the
// drive again after the flood.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <platform/socket.h>

#include "e2e_support.h"
#include "game_output.h"
#include "synthetic_drive.h"

namespace {

using namespace e2e;

const fs::path kBin = RIG_BIN_DIR;
constexpr double kDriveSeconds = 18.0;  // launch, braking, corners, kerbs and the slide
// Two floods of 3 s each, in seconds since the drive started: garbage inside every bound, then
// garbage that the bounds refuse (a wheel speed of 7196 km/h).
constexpr double kInBoundsFrom = 5.0;
constexpr double kRefusedFrom = 9.0;
constexpr double kFloodSeconds = 3.0;
constexpr int kMaxDatagramsPerFlood = 4000;  // at most about 1000 a second
constexpr in_addr_t kLoopback = 0x7F000001;

/// Every axis's telemetry-driven positions in the order the simulator decoded them; the slow
/// return to centre (speed 30, acceleration 200) is left out.
using Positions = std::map<int, std::vector<int>>;

Positions FollowedPositions(const std::string& jsonl, std::size_t fromLine = 0) {
    static const std::regex kFrame(
        "\"axis\":(\\d+),\"accel\":(-?\\d+),\"decel\":(-?\\d+),\"speed\":(-?\\d+),"
        "\"position\":(-?\\d+)");
    Positions out;
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < jsonl.size()) {
        std::size_t end = jsonl.find('\n', start);
        if (end == std::string::npos)
            end = jsonl.size();
        std::smatch m;
        const std::string text = jsonl.substr(start, end - start);
        if (line++ >= fromLine && std::regex_search(text, m, kFrame) &&
            !(std::stoi(m[4]) == 30 && std::stoi(m[2]) == 200)) {
            out[std::stoi(m[1])].push_back(std::stoi(m[5]));
        }
        start = end + 1;
    }
    return out;
}

int LargestStep(const std::vector<int>& v) {
    int step = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        step = std::max(step, std::abs(v[i] - v[i - 1]));
    return step;
}

/// The campaign's garbage: roll and pitch +-6.28, g +-49, yaw +-999, velocities +-100 m/s, the
/// sign flipped every datagram; wheel speeds inside the bound, or beyond it (refused).
std::vector<std::uint8_t> Garbage(int n, bool refusedByBounds) {
    const double sign = n % 2 == 0 ? 1.0 : -1.0;
    player::DriveState s;
    s.roll = s.pitch = sign * 6.28;
    s.lateralG = s.longitudinalG = s.verticalG = sign * 49.0;
    s.heading = sign * 999.0;
    s.speed = s.lateralVelocity = s.verticalVelocity = sign * 100.0;
    for (double& w : s.wheelSpeed)
        w = refusedByBounds ? 1998.9 : sign * 55.0;
    return player::EncodeF1MotionPacket(s);
}

class GarbageBesideDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rig_garbage_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Run {
        std::string frames;
        std::size_t linesAtFloodEnd = 0;
        std::string console;
    };

    /// One drive from start to end with the console following it; with `flood`, the two floods.
    Run Drive(const std::string& name, bool flood) {
        const fs::path d = dir_ / name;
        fs::create_directories(d);
        const int gamePort = FreeUdpPort();
        Child board({(kBin / "board_sim").string(), "--tcp", "--host", "127.0.0.1", "--port", "0",
                     "--out", (d / "frames.jsonl").string(), "--max-seconds", "120"},
                    d / "board.log");
        std::smatch m;
        std::string log;
        EXPECT_TRUE(WaitFor(
            [&] {
                log = ReadFile(d / "board.log");
                return std::regex_search(log, m, std::regex("tcp \\S+ (\\d+)"));
            },
            10));
        if (m.empty())
            return {};
        std::FILE* f = std::fopen((d / "Setting.ini").c_str(), "w");
        std::fprintf(f,
                     "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=%s\n\n"
                     "[f1_2020_dx12.exe]\nGAME_PORT=%d\n",
                     m[1].str().c_str(), gamePort);
        std::fclose(f);
        const auto start = std::chrono::steady_clock::now();
        Child game({(kBin / "telemetry_player").string(), "--process-name", "F1_2020_dx12.exe",
                    "--port", std::to_string(gamePort), "--rate", "60", "--duration",
                    std::to_string(kDriveSeconds), "f1"},
                   d / "player.log");
        Child console({(kBin / "rigCTL-console").string(), "--settings-dir", d.string(),
                       "--instance", "garbage" + name},
                      d / "console.log");
        Run run;
        if (flood) {
            platform::Socket sender = platform::Socket::Udp();
            auto at = [&](double seconds) {
                return start + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
            };
            for (const double from : {kInBoundsFrom, kRefusedFrom}) {
                std::this_thread::sleep_until(at(from));
                const auto end = at(from + kFloodSeconds);
                for (int n = 0; n < kMaxDatagramsPerFlood && std::chrono::steady_clock::now() < end;
                     ++n) {
                    const auto datagram = Garbage(n, from == kRefusedFrom);
                    sender.SendTo(datagram.data(), datagram.size(), kLoopback,
                                  static_cast<std::uint16_t>(gamePort));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            run.linesAtFloodEnd = CountOf(ReadFile(d / "frames.jsonl"), "\n");
        }
        EXPECT_EQ(game.Wait(kDriveSeconds + 30), 0);
        console.Signal(SIGTERM);
        EXPECT_EQ(console.Wait(20), 0);
        board.Signal(SIGTERM);
        board.Wait(10);
        run.frames = ReadFile(d / "frames.jsonl");
        run.console = ReadFile(d / "console.log");
        return run;
    }

    fs::path dir_;
};

TEST_F(GarbageBesideDrive, AxesStayOnTheDriveAndFollowItAgainAfterTheFlood) {
    const Run alone = Drive("alone", false);
    const Run flooded = Drive("flooded", true);
    const Positions reference = FollowedPositions(alone.frames);
    const Positions positions = FollowedPositions(flooded.frames);
    ASSERT_EQ(reference.size(), 8u) << alone.console;
    ASSERT_EQ(positions.size(), 8u) << flooded.console;

    // The flood costs real samples (the receive buffer overflows with garbage), so the drive is
    // followed in a few coarser steps; 2 % of a stroke allows for that. Garbage that gets
    // through swings axes by thousands of counts.
    for (const auto& [axis, steady] : reference) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        const int margin = axis <= 4 ? 100 : 200;  // 2 % of 5000 and 10000 counts
        const std::vector<int>& v = positions.at(axis);
        ASSERT_GT(v.size(), 200u);
        EXPECT_GE(*std::min_element(v.begin(), v.end()),
                  *std::min_element(steady.begin(), steady.end()) - margin);
        EXPECT_LE(*std::max_element(v.begin(), v.end()),
                  *std::max_element(steady.begin(), steady.end()) + margin);
        EXPECT_LE(LargestStep(v), LargestStep(steady) + margin);
    }

    // After the floods the drive's slide pushes the seat's rear and front slide axes (7 and 8)
    // as far as the drive alone does: the rig follows the drive again.
    const Positions after = FollowedPositions(flooded.frames, flooded.linesAtFloodEnd);
    for (int axis : {7, 8}) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        const std::vector<int>& steady = reference.at(axis);
        ASSERT_FALSE(after.at(axis).empty());
        EXPECT_GE(*std::max_element(after.at(axis).begin(), after.at(axis).end()),
                  *std::max_element(steady.begin(), steady.end()) - 200);
    }
    EXPECT_NE(flooded.console.find("changed faster than"), std::string::npos) << flooded.console;
}

}  // namespace
