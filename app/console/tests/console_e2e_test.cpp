// The whole program on loopback: the board simulator as a separate process on TCP, the
// telemetry player running as a supported game, rigCTL-console with settings in a temporary
// folder, and remote_client on the remote-setting block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "core/remote_setting_block.h"
#include "e2e_support.h"

namespace {

using namespace e2e;

const fs::path kBin = RIG_BIN_DIR;
constexpr const char* kGameExe = "F1_2020_dx12.exe";
constexpr const char* kGameKey = "f1_2020_dx12.exe";

/// One actuator command as the board simulator decoded it.
struct ActuatorFrame {
    int accel = 0;
    int decel = 0;
    int speed = 0;
    int position = 0;
    int amplitude = 0;  ///< the lock vibration's swing around `position` (0: none)
};

/// The last actuator command of every axis in the simulator's frame log.
std::map<int, ActuatorFrame> LastFramePerAxis(const std::string& jsonl) {
    static const std::regex kFrame(
        "\"axis\":(\\d+),\"accel\":(-?\\d+),\"decel\":(-?\\d+),\"speed\":(-?\\d+),"
        "\"position\":(-?\\d+)");
    std::map<int, ActuatorFrame> last;
    for (auto it = std::sregex_iterator(jsonl.begin(), jsonl.end(), kFrame);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        last[std::stoi(m[1])] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                 std::stoi(m[5])};
    }
    return last;
}

/// The end of a long text, for failure messages.
std::string Tail(const std::string& text, size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

/// The axes whose last command is the slow return to the centre the program sends before it
/// closes the link (speed 30, acceleration and deceleration 200).
std::set<int> CentredAxes(const std::map<int, ActuatorFrame>& frames) {
    std::set<int> centred;
    for (const auto& [axis, f] : frames) {
        if (f.speed == 30 && f.accel == 200 && f.decel == 200)
            centred.insert(axis);
    }
    return centred;
}

/// Every actuator command of the simulator's frame log from line @p fromLine on, in order.
std::vector<std::pair<int, ActuatorFrame>> FramesFrom(const std::string& jsonl, size_t fromLine) {
    static const std::regex kFrame(
        "\"axis\":(\\d+),\"accel\":(-?\\d+),\"decel\":(-?\\d+),\"speed\":(-?\\d+),"
        "\"position\":(-?\\d+),\"vibration\":(\\d+),\"period\":-?\\d+,\"amplitude\":(-?\\d+)");
    std::vector<std::pair<int, ActuatorFrame>> frames;
    size_t line = 0;
    size_t start = 0;
    while (start < jsonl.size()) {
        size_t end = jsonl.find('\n', start);
        if (end == std::string::npos)
            break;  // a line still being written
        std::smatch m;
        const std::string text = jsonl.substr(start, end - start);
        if (line++ >= fromLine && std::regex_search(text, m, kFrame)) {
            frames.push_back({std::stoi(m[1]),
                              {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                               std::stoi(m[6]) != 0 ? std::abs(std::stoi(m[7])) : 0}});
        }
        start = end + 1;
    }
    return frames;
}

/// Where line @p line of @p text starts (its size when there are fewer lines).
size_t StartOfLine(const std::string& text, size_t line) {
    size_t at = 0;
    for (size_t k = 0; k < line && at < text.size(); ++k) {
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return at;
}

/// The first command of every axis in @p frames is the first step of a ramp out of the position
/// in @p before: the slow move, a few counts from where the axis was.
void ExpectRampStart(const std::map<int, ActuatorFrame>& before,
                     const std::vector<std::pair<int, ActuatorFrame>>& frames) {
    std::set<int> seen;
    for (const auto& [axis, f] : frames) {
        if (!seen.insert(axis).second)
            continue;
        const auto it = before.find(axis);
        ASSERT_NE(it, before.end()) << "axis " << axis;
        EXPECT_EQ(f.speed, 30) << "axis " << axis << ": the ramp goes with the slow move";
        // A lock vibration swings both frames by its amplitude, each to its own side.
        EXPECT_LE(std::abs(f.position - it->second.position), 50 + 2 * f.amplitude)
            << "axis " << axis << " from " << it->second.position;
    }
    EXPECT_EQ(seen.size(), before.size());
}

/// The largest change between consecutive commands of one axis in @p frames, each axis starting
/// from its position in @p before.
int LargestStep(const std::map<int, ActuatorFrame>& before,
                const std::vector<std::pair<int, ActuatorFrame>>& frames, int* axisOut) {
    std::map<int, int> at;
    for (const auto& [axis, f] : before)
        at[axis] = f.position;
    int largest = 0;
    for (const auto& [axis, f] : frames) {
        const auto it = at.find(axis);
        if (it != at.end() && std::abs(f.position - it->second) > largest) {
            largest = std::abs(f.position - it->second);
            *axisOut = axis;
        }
        at[axis] = f.position;
    }
    return largest;
}

class ConsoleE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        tag_ = "e2e" + std::to_string(::getpid());
        dir_ = fs::temp_directory_path() / ("rig_" + tag_);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        blockName_ = std::string(core::kRemoteSettingBlockName) + "_" + tag_;
        gamePort_ = FreeUdpPort();
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Starts the board simulator on an ephemeral TCP port and returns that port.
    int StartBoard() {
        board_ = std::make_unique<Child>(
            std::vector<std::string>{(kBin / "board_sim").string(), "--tcp", "--host", "127.0.0.1",
                                     "--port", std::to_string(boardPort_), "--out",
                                     (dir_ / "frames.jsonl").string(), "--max-seconds", "120"},
            dir_ / ("board_sim" + std::to_string(boardStarts_++) + ".log"));
        std::smatch m;
        std::string log;
        const fs::path logPath = dir_ / ("board_sim" + std::to_string(boardStarts_ - 1) + ".log");
        WaitFor(
            [&] {
                log = ReadFile(logPath);
                return std::regex_search(log, m, std::regex("tcp \\S+ (\\d+)"));
            },
            10);
        return m.empty() ? 0 : std::stoi(m[1]);
    }
    void StartGame() {
        game_ = std::make_unique<Child>(
            std::vector<std::string>{(kBin / "telemetry_player").string(), "--process-name",
                                     kGameExe, "--port", std::to_string(gamePort_), "--rate", "100",
                                     "--duration", "100", "f1"},
            dir_ / "player.log");
    }
    /// `extra`: more sections, e.g. "[RIG_SAFETY]\nPARK_1=0\n".
    void WriteSettings(int boardPort, const std::string& extra = "") {
        std::FILE* f = std::fopen((dir_ / "Setting.ini").c_str(), "w");
        std::fprintf(
            f, "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=%d\n\n[%s]\nGAME_PORT=%d\n\n%s",
            boardPort, kGameKey, gamePort_, extra.c_str());
        std::fclose(f);
    }
    std::unique_ptr<Child> StartConsole(const char* log = "console.log") {
        return std::make_unique<Child>(
            std::vector<std::string>{(kBin / "rigCTL-console").string(), "--settings-dir",
                                     dir_.string(), "--instance", tag_},
            dir_ / log);
    }
    std::string Console(const char* log = "console.log") { return ReadFile(dir_ / log); }
    /// Runs remote_client; its exit status, output in `out`.
    int RemoteClient(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> argv{(kBin / "remote_client").string(), "--name", blockName_};
        argv.insert(argv.end(), args.begin(), args.end());
        Child c(argv, dir_ / "remote_client.log");
        const int st = c.Wait(20);
        if (out)
            *out = ReadFile(dir_ / "remote_client.log");
        return st;
    }

    std::string tag_;
    fs::path dir_;
    std::string blockName_;
    int gamePort_ = 0;
    int boardPort_ = 0;
    int boardStarts_ = 0;
    std::unique_ptr<Child> board_;
    std::unique_ptr<Child> game_;
};

TEST_F(ConsoleE2E, DrivesTheBoardSurvivesAGameRestartAndStopsCleanly) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    WriteSettings(port);
    StartGame();
    auto console = StartConsole();
    ASSERT_TRUE(WaitFor([&] { return Console().find("Data send: OK") != std::string::npos; }, 30))
        << Console();
    EXPECT_NE(Console().find("Port open: OK [TCP]"), std::string::npos);
    EXPECT_NE(Console().find("Version: 105"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReadFile(dir_ / "frames.jsonl"), "\n") > 200; }, 20))
        << "the simulator decodes actuator frames";

    // The remote-setting block, seen and changed by a separate process.
    std::string out;
    ASSERT_EQ(RemoteClient({"show"}, &out), 0) << out;
    EXPECT_NE(out.find(std::string("game \"") + kGameKey + "\""), std::string::npos) << out;
    // It shows what the rig receives: the car the game names and its speed, not empty values.
    EXPECT_TRUE(WaitFor(
        [&] {
            RemoteClient({"show"}, &out);
            return out.find("vehicle \"team ") != std::string::npos &&
                   out.find(" speed 0.0 ") == std::string::npos;
        },
        10))
        << out;
    EXPECT_EQ(RemoteClient({"set", "BODY_AMSD_SPEED=123"}, &out), 0) << out;
    EXPECT_EQ(RemoteClient({"set", "BODY_AMSD_SPEED=0"}, &out), 1)
        << "out of the dialog's range: ignored without acknowledgement\n"
        << out;

    // The game quits: the program finalises the addon, clears the payload, searches again...
    game_.reset();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::string s;
            RemoteClient({"show"}, &s);
            return s.find("game \"\"") != std::string::npos;
        },
        30))
        << Console();
    EXPECT_TRUE(
        WaitFor([&] { return Console().find("Process search: Search") != std::string::npos; }, 10))
        << Console();
    // ... and picks the game up again when it starts anew.
    const size_t sendsBefore = CountOf(Console(), "Data send: OK");
    StartGame();
    ASSERT_TRUE(WaitFor([&] { return CountOf(Console(), "Data send: OK") > sendsBefore; }, 30))
        << Console();

    // Reconnect from the terminal: one run again, sending again.
    const size_t starts = CountOf(Console(), "Process start: OK");
    console->Send("r");
    ASSERT_TRUE(WaitFor([&] { return CountOf(Console(), "Process start: OK") > starts; }, 10));
    ASSERT_TRUE(WaitFor([&] { return CountOf(Console(), "Data send: OK") > sendsBefore + 1; }, 30))
        << Console();

    // SIGTERM: orderly end, the block is gone.
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(15), 0) << Console();
    EXPECT_NE(Console().find("stopped: actuators centred, link closed, game addon released, "
                             "remote-setting block removed"),
              std::string::npos)
        << Console();
    EXPECT_FALSE(core::RemoteSettingClient::Open(blockName_));
}

// Every way of asking the program to end - SIGTERM from a service manager, the hang-up of a
// closing terminal or SSH session, the quit key Ctrl-backslash - is an orderly stop: every axis
// is sent to its centre (or its park position) last, the remote-setting block is removed, the
// exit status is 0 and the last line says where the actuators were left.
TEST_F(ConsoleE2E, TerminationSignalsCentreTheActuatorsAndRemoveTheBlock) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    StartGame();
    const struct {
        int sig;
        const char* name;
        const char* safety;  // the settings' [RIG_SAFETY] section
        const char* rest;    // how the last line says the run ended
    } cases[] = {
        {SIGHUP, "SIGHUP", "", "stopped: actuators centred, link closed"},
        {SIGTERM, "SIGTERM", "", "stopped: actuators centred, link closed"},
        {SIGQUIT, "SIGQUIT", "", "stopped: actuators centred, link closed"},
        {SIGQUIT, "SIGQUIT", "[RIG_SAFETY]\nPARK_1=0\nPARK_2=0\nPARK_3=0\nPARK_4=0\n",
         "stopped: actuators parked (axes 1, 2, 3 and 4 at their park positions, the others "
         "centred), link closed"},
    };
    int run = 0;
    for (const auto& [sig, name, safety, rest] : cases) {
        SCOPED_TRACE(std::string(name) + " " + safety);
        WriteSettings(port, safety);
        const std::string log = "console_" + std::to_string(++run) + name + ".log";
        const fs::path frames = dir_ / "frames.jsonl";
        const size_t framesBefore = CountOf(ReadFile(frames), "\n");
        auto console = StartConsole(log.c_str());
        ASSERT_TRUE(
            WaitFor([&] { return CountOf(ReadFile(frames), "\n") > framesBefore + 200; }, 40))
            << Console(log.c_str());
        ASSERT_TRUE(core::RemoteSettingClient::Open(blockName_));
        // While driving, the game's motion moves every axis (once the ramp out of the rest the
        // run began at, which goes with the return's slow move, has handed over).
        std::map<int, ActuatorFrame> driving;
        EXPECT_TRUE(WaitFor(
            [&] {
                driving = LastFramePerAxis(ReadFile(frames));
                return driving.size() == 8u && CentredAxes(driving).empty();
            },
            20))
            << Tail(ReadFile(frames), 2000);
        // The default actuator type has eight axes, all driven by the game: every one of them
        // goes back to its centre, the eighth too (the engine's own return leaves it alone).
        const std::set<int> centring = {1, 2, 3, 4, 5, 6, 7, 8};

        console->Signal(sig);
        EXPECT_EQ(console->Wait(15), 0) << Console(log.c_str());
        EXPECT_NE(Console(log.c_str()).find(std::string(name) + " received: stopping"),
                  std::string::npos)
            << Console(log.c_str());
        EXPECT_NE(Console(log.c_str()).find(rest), std::string::npos) << Console(log.c_str());
        EXPECT_FALSE(core::RemoteSettingClient::Open(blockName_));
        std::map<int, ActuatorFrame> last;
        EXPECT_TRUE(WaitFor(
            [&] {
                last = LastFramePerAxis(ReadFile(frames));
                return CentredAxes(last) == centring;
            },
            10))
            << "the last frame of every axis is the return to its centre\n"
            << Tail(ReadFile(frames), 2000);
    }
}

// `s` on the console: the next frames of every axis are the slow return to its centre, and no
// telemetry frame follows until `s` again releases the stop.
TEST_F(ConsoleE2E, EmergencyStopCentresHoldsAndResumes) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    WriteSettings(port);
    StartGame();
    auto console = StartConsole();
    const fs::path frames = dir_ / "frames.jsonl";
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReadFile(frames), "\n") > 200; }, 40)) << Console();
    ASSERT_TRUE(CentredAxes(LastFramePerAxis(ReadFile(frames))).empty());
    const std::set<int> centring = {1, 2, 3, 4, 5, 6, 7, 8};  // every axis the game drives
    // The actuator gauge, a line a second into the log: following, then stopped.
    console->Send("v");
    ASSERT_TRUE(WaitFor([&] { return Console().find(" follow 1") != std::string::npos; }, 10))
        << Console();

    const size_t before = ReadFile(frames).size();
    console->Send("s");
    ASSERT_TRUE(WaitFor([&] { return Console().find("EMERGENCY STOP") != std::string::npos; }, 10))
        << Console();
    EXPECT_TRUE(WaitFor([&] { return Console().find(" stop   1") != std::string::npos; }, 10))
        << Console();
    ASSERT_TRUE(WaitFor(
        [&] { return CentredAxes(LastFramePerAxis(ReadFile(frames).substr(before))) == centring; },
        10))
        << Tail(ReadFile(frames), 2000);
    // Held: two seconds later the last frame of every axis is still its return to the centre,
    // and nothing but the hold followed: at most one centring frame per axis for every second
    // of waiting for the game (none here, the game runs). Counted from the moment every axis
    // was centred, since the telemetry frames still on their way when `s` was typed depend on
    // how busy the machine is.
    const size_t centred = ReadFile(frames).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string after = ReadFile(frames).substr(before);
    EXPECT_EQ(CentredAxes(LastFramePerAxis(after)), centring) << Tail(after, 2000);
    const std::string held = ReadFile(frames).substr(centred);
    EXPECT_LE(CountOf(held, "\n"), 8u * 2) << Tail(held, 2000);

    const size_t beforeRelease = ReadFile(frames).size();
    console->Send("s");
    ASSERT_TRUE(WaitFor([&] { return Console().find("released") != std::string::npos; }, 10));
    EXPECT_TRUE(WaitFor(
        [&] {
            return CentredAxes(LastFramePerAxis(ReadFile(frames).substr(beforeRelease))).empty();
        },
        20))
        << "telemetry is followed again";
    console->Send("q");
    EXPECT_EQ(console->Wait(15), 0);
}

/// The positions one axis was sent, in order, in a part of the simulator's frame log.
std::vector<int> PositionsOf(int axis, const std::string& jsonl) {
    static const std::regex kFrame("\"axis\":(\\d+),.*?\"position\":(-?\\d+)");
    std::vector<int> positions;
    for (auto it = std::sregex_iterator(jsonl.begin(), jsonl.end(), kFrame);
         it != std::sregex_iterator(); ++it) {
        if (std::stoi((*it)[1]) == axis)
            positions.push_back(std::stoi((*it)[2]));
    }
    return positions;
}

// `t3` on the console while the program waits for a game: axis 3 alone goes from its centre
// down to 0, up to its stroke (5000) and back to 2500, then holds. A second move stopped in
// the middle with `s` ends at once with the return to the centre.
TEST_F(ConsoleE2E, TestMoveSweepsOneAxisAndTheStopEndsIt) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    WriteSettings(port);
    auto console = StartConsole();
    ASSERT_TRUE(WaitFor([&] { return Console().find("Version: 105") != std::string::npos; }, 30))
        << Console();
    const fs::path frames = dir_ / "frames.jsonl";

    size_t before = ReadFile(frames).size();
    console->Send("t3\n");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Console().find("test move of axis 3 done: holding at 2500") != std::string::npos;
        },
        30))
        << Console();
    EXPECT_NE(Console().find("test move of axis 3: from 2500 slowly down to 0, up to 5000"),
              std::string::npos)
        << Console();
    std::vector<int> sweep = PositionsOf(3, ReadFile(frames).substr(before));
    ASSERT_GT(sweep.size(), 100u) << Tail(ReadFile(frames), 2000);
    const auto low = std::find(sweep.begin(), sweep.end(), 0);
    const auto high = std::find(sweep.begin(), sweep.end(), 5000);
    EXPECT_NE(low, sweep.end()) << "reaches the low end";
    EXPECT_NE(high, sweep.end()) << "reaches the high end";
    EXPECT_LT(low, high) << "down first";
    EXPECT_EQ(sweep.back(), 2500);
    for (int axis : {1, 2, 4, 5, 6, 7}) {
        for (int p : PositionsOf(axis, ReadFile(frames).substr(before)))
            EXPECT_TRUE(p == 2500 || p == 1800 || p == 5000) << "axis " << axis << " rests: " << p;
    }

    // Again, and stopped after a few seconds: the return to the centre, nothing of the move.
    console->Send("t3\n");
    ASSERT_TRUE(WaitFor([&] { return CountOf(Console(), "test move of axis 3: from") == 2; }, 10));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    console->Send("s\n");
    ASSERT_TRUE(WaitFor(
        [&] { return Console().find("test move of axis 3 ended early") != std::string::npos; }, 10))
        << Console();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    before = ReadFile(frames).size();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(PositionsOf(3, ReadFile(frames).substr(before)).empty()) << "held";
    sweep = PositionsOf(3, ReadFile(frames));
    EXPECT_EQ(sweep.back(), 2500) << "back at its centre";
    EXPECT_EQ(CountOf(Console(), "test move of axis 3 done"), 1u);
    console->Send("q");
    EXPECT_EQ(console->Wait(15), 0);
}

TEST_F(ConsoleE2E, BoardThatDropsTheConnectionIsReconnected) {
    const int port = StartBoard();
    ASSERT_GT(port, 0);
    boardPort_ = port;  // the restarted simulator takes the same port
    WriteSettings(port);
    StartGame();
    auto console = StartConsole();
    ASSERT_TRUE(WaitFor([&] { return Console().find("Data send: OK") != std::string::npos; }, 30))
        << Console();
    board_.reset();
    ASSERT_TRUE(WaitFor(
        [&] {
            return Console().find("Communication start: NG") != std::string::npos ||
                   Console().find("Port open: NG") != std::string::npos;
        },
        20))
        << Console();
    const size_t sends = CountOf(Console(), "Data send: OK");
    ASSERT_GT(StartBoard(), 0);
    ASSERT_TRUE(WaitFor([&] { return CountOf(Console(), "Data send: OK") > sends; }, 30))
        << Console();
    console->Signal(SIGINT);
    EXPECT_EQ(console->Wait(15), 0);
}

// EtherCAT and Motionnet through the substitute drivers beside the library: the bus opens with
// its slaves, motion starts after the settle wait, and the moves reach the (simulated) drives.
TEST_F(ConsoleE2E, FieldBusesDriveTheSubstituteDrivers) {
    if (!fs::exists(kBin / "ormdrv_soem.so") || !fs::exists(kBin / "ormdrv_MNet.so")) {
        GTEST_SKIP() << "substitute drivers not built";
    }
    struct Case {
        int type;
        const char* portRow;
        const char* exe;
        const char* key;
        const char* env;
    };
    const Case cases[] = {
        {2, "Port open: 4 [ECAT]", "F1_2021_dx12.exe", "f1_2021_dx12.exe", "ORMDRV_SOEM_"},
        {3, "Port open: 4 [MNET]", "dirt3.exe", "dirt3.exe", "ORMDRV_MNET_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portRow);
        const int port = FreeUdpPort();
        {
            std::FILE* f = std::fopen((dir_ / "Setting.ini").c_str(), "w");
            std::fprintf(f, "[COM_SETTING]\nTYPE=%d\n\n[%s]\nGAME_PORT=%d\n", c.type, c.key, port);
            std::fclose(f);
        }
        Child game({(kBin / "telemetry_player").string(), "--process-name", c.exe, "--port",
                    std::to_string(port), "--rate", "100", "--duration", "100", "f1"},
                   dir_ / "player.log");
        const fs::path moves = dir_ / "moves.jsonl";
        fs::remove(moves);
        const std::string prefix = c.env;
        const std::string log = "console" + std::to_string(c.type) + ".log";
        Child console({(kBin / "rigCTL-console").string(), "--settings-dir", dir_.string(),
                       "--instance", tag_},
                      dir_ / log,
                      {prefix + "MOVES_FILE=" + moves.string(), prefix + "SERVO_ON_MS=100"});
        ASSERT_TRUE(WaitFor(
            [&] { return Console(log.c_str()).find("Data send: OK") != std::string::npos; }, 40))
            << Console(log.c_str());
        EXPECT_NE(Console(log.c_str()).find(c.portRow), std::string::npos) << Console(log.c_str());
        EXPECT_NE(Console(log.c_str()).find("Version: 131"), std::string::npos);
        EXPECT_GT(CountOf(ReadFile(moves), "\n"), 0u);
        console.Signal(SIGTERM);
        EXPECT_EQ(console.Wait(15), 0);
    }
}

TEST_F(ConsoleE2E, AutomaticSearchFindsTheBoardOnLoopback) {
    // The search request is broadcast to ORMCS_BROADCAST_ADDR, which every test program sets
    // to 127.255.255.255 (and the console started here inherits).
    Child board({(kBin / "board_sim").string(), "--tcp", "--host", "127.0.0.1", "--port", "0",
                 "--discovery-port", "0", "--out", (dir_ / "frames.jsonl").string(),
                 "--max-seconds", "120"},
                dir_ / "board.log");
    std::smatch m;
    std::string log;
    ASSERT_TRUE(WaitFor(
        [&] {
            log = ReadFile(dir_ / "board.log");
            return std::regex_search(log, m, std::regex("discovery (\\d+)"));
        },
        10))
        << log;
    const int udpPort = std::stoi(m[1]);
    {
        std::FILE* f = std::fopen((dir_ / "Setting.ini").c_str(), "w");
        std::fprintf(
            f, "[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=1\nUDP_PORT=%d\n\n[%s]\nGAME_PORT=%d\n",
            udpPort, kGameKey, gamePort_);
        std::fclose(f);
    }
    StartGame();
    auto console = StartConsole();
    ASSERT_TRUE(WaitFor([&] { return Console().find("Data send: OK") != std::string::npos; }, 30))
        << Console();
    EXPECT_NE(Console().find("Port open: Search [TCP]"), std::string::npos) << Console();
    EXPECT_NE(Console().find("Port open: OK [TCP]"), std::string::npos);
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(15), 0);
}

TEST_F(ConsoleE2E, StopMessageSaysNoLinkWasOpenWhenNoPortEverOpened) {
    WriteSettings(9);  // nothing listens there: every open is refused
    auto console = StartConsole();
    ASSERT_TRUE(
        WaitFor([&] { return Console().find("Port open: NG [TCP]") != std::string::npos; }, 20))
        << Console();
    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(15), 0) << Console();
    EXPECT_NE(Console().find("stopped: actuators not moved (no link was open), remote-setting "
                             "block removed"),
              std::string::npos)
        << Console();
    EXPECT_EQ(Console().find("centred,"), std::string::npos)
        << "nothing was centred, so nothing may say so\n"
        << Console();
}

// Another program truncates and scribbles over the remote-setting block while two clients send
// requests, and the console's output drains slowly (a paused or slow terminal, a pipe read
// late): the repairs, the requests and their notices must not hold the tick. The frames the
// board decodes over a few seconds with and without the attack are compared in the same run.
// The bound is loose enough for a sanitizer build on a busy machine; the collapse it guards
// against took the rate to about a third. The figures are printed for a closer look.
TEST_F(ConsoleE2E, RemoteBlockAttackDoesNotHoldTheTick) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    WriteSettings(port);
    StartGame();
    // The console's output: a small pipe emptied at 1 kB a second.
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    std::atomic<bool> ending{false};
    std::string printed;
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(out[0], buf, ending.load() ? sizeof buf : 512);
            if (n <= 0)
                break;
            printed.append(buf, static_cast<size_t>(n));
            if (!ending.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    auto console = std::make_unique<Child>(
        std::vector<std::string>{(kBin / "rigCTL-console").string(), "--settings-dir",
                                 dir_.string(), "--instance", tag_},
        dir_ / "console.log", std::vector<std::string>{}, out[1]);
    ::close(out[1]);
    const fs::path frames = dir_ / "frames.jsonl";
    const auto frameCount = [&] { return CountOf(ReadFile(frames), "\n"); };
    const bool driving = WaitFor([&] { return frameCount() > 500; }, 40);
    const auto framesIn = [&](int seconds) {
        const size_t before = frameCount();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return static_cast<double>(frameCount() - before);
    };
    double normal = 0;
    double attacked = 0;
    int repairsMade = 0;
    int requestsAnswered = 0;
    if (driving) {
        normal = framesIn(5);
        std::atomic<bool> attacking{true};
        const std::string shmPath = "/dev/shm/" + blockName_.substr(blockName_.find('\\') + 1);
        std::thread vandal([&] {
            // Bounded: at most 2000 damages, one every 5 ms while the attack lasts.
            for (int i = 0; i < 2000 && attacking.load(); ++i) {
                const int fd = ::open(shmPath.c_str(), O_RDWR | O_CLOEXEC);
                if (fd >= 0) {
                    if (i % 2 == 0) {
                        [[maybe_unused]] const int r = ::ftruncate(fd, (i * 37) % 3000);
                    } else {
                        const char junk[16] = {'\x7f', 'j', 'u', 'n', 'k', 0, 0, 0, 1, 2, 3, 4};
                        [[maybe_unused]] const ssize_t w = ::pwrite(fd, junk, sizeof junk, 0);
                    }
                    ::close(fd);
                    ++repairsMade;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        std::atomic<int> answered{0};
        const auto client = [&](int speed) {
            for (int i = 0; i < 5000 && attacking.load(); ++i) {
                auto c = core::RemoteSettingClient::Open(blockName_);
                core::RemoteSettingFrame base{};
                if (!c || !c->LockRequests(200) || !c->ReadCurrent(base)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                core::RemoteSettingPayload request = base.payload;
                request.body.BODY_AMSD_SPEED = speed + i % 10;
                const core::RemoteSettingFrame sent = c->SendRequest(base, request);
                for (int w = 0; w < 100 && attacking.load(); ++w) {
                    if (c->CheckAck(sent) != core::RemoteSettingClient::AckState::Pending) {
                        ++answered;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        };
        std::thread first(client, 100);
        std::thread second(client, 140);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        attacked = framesIn(5);
        attacking = false;
        vandal.join();
        first.join();
        second.join();
        requestsAnswered = answered.load();
    }
    console->Signal(SIGTERM);
    ending = true;
    const int status = console->Wait(30);
    reader.join();
    ::close(out[0]);
    ASSERT_TRUE(driving) << printed;
    EXPECT_EQ(status, 0) << Tail(printed, 3000);
    std::printf(
        "frames in 5 s: %.0f normal, %.0f under attack (%.1f %%); %d damages, %d requests "
        "answered\n",
        normal, attacked, normal > 0 ? 100.0 * attacked / normal : 0.0, repairsMade,
        requestsAnswered);
    EXPECT_GT(repairsMade, 100);
    EXPECT_GE(attacked, 0.8 * normal) << Tail(printed, 3000);
}

TEST_F(ConsoleE2E, CrashLeavesNothingThatBlocksTheNextStart) {
    WriteSettings(9);  // nothing listens there: the run loop keeps trying, which is enough here
    {
        auto first = StartConsole("first.log");
        ASSERT_TRUE(WaitFor(
            [&] { return Console("first.log").find("Process start: OK") != std::string::npos; },
            20))
            << Console("first.log");
        ASSERT_TRUE(core::RemoteSettingClient::Open(blockName_));
        first->Signal(SIGKILL);
        first->Wait(10);
    }
    auto second = StartConsole("second.log");
    ASSERT_TRUE(WaitFor(
        [&] { return Console("second.log").find("Process start: OK") != std::string::npos; }, 20))
        << Console("second.log");
    second->Send("q");
    EXPECT_EQ(second->Wait(15), 0);
}

// A rig parked at the bottom of its strokes while it waits for a game, and a rig whose program
// stalled for over a second, both ramp slowly into the game's motion: no command jumps an axis
// further than the slew limit allows in one tick, where the first game frames used to send the
// parked axes half their stroke at once.
TEST_F(ConsoleE2E, AParkedOrStalledRigRampsIntoTheGame) {
    const int port = StartBoard();
    ASSERT_GT(port, 0) << ReadFile(dir_ / "board_sim0.log");
    std::string park = "\n[RIG_SAFETY]\n";
    for (int k = 1; k <= 8; ++k)
        park += "PARK_" + std::to_string(k) + "=0\n";
    WriteSettings(port, park);
    auto console = StartConsole();
    const fs::path frames = dir_ / "frames.jsonl";
    std::map<int, ActuatorFrame> parked;
    ASSERT_TRUE(WaitFor(
        [&] {
            parked = LastFramePerAxis(ReadFile(frames));
            return parked.size() == 8u &&
                   std::all_of(parked.begin(), parked.end(),
                               [](const auto& a) { return a.second.position == 0; });
        },
        30))
        << "waiting for a game, every axis is sent to its park position\n"
        << Console();
    const size_t parkedLines = CountOf(ReadFile(frames), "\n");
    parked = LastFramePerAxis(ReadFile(frames));

    // One tick of the slew limit at the game's 100 Hz, with room for a late tick.
    constexpr int kOneTick = 1000;
    StartGame();
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReadFile(frames), "\n") > parkedLines + 2000; }, 60))
        << Console();
    int axis = 0;
    const auto game = FramesFrom(ReadFile(frames), parkedLines);
    EXPECT_LE(LargestStep(parked, game, &axis), kOneTick) << "axis " << axis;
    ExpectRampStart(parked, game);
    // Following the game by now: some axis is well off its park position.
    const std::map<int, ActuatorFrame> following = LastFramePerAxis(ReadFile(frames));
    EXPECT_TRUE(std::any_of(following.begin(), following.end(),
                            [](const auto& a) { return a.second.position > 1000; }));

    // A stall of the program: nothing is sent for 1.5 s, while the game drives on.
    const size_t beforeStall = CountOf(ReadFile(frames), "\n");
    const std::map<int, ActuatorFrame> atStall = LastFramePerAxis(ReadFile(frames));
    console->Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const size_t stalledLines = CountOf(ReadFile(frames), "\n");
    console->Signal(SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return CountOf(ReadFile(frames), "\n") > stalledLines + 500; }, 30))
        << Console();
    const auto resumed = FramesFrom(ReadFile(frames), beforeStall);
    EXPECT_LE(LargestStep(atStall, resumed, &axis), kOneTick) << "axis " << axis;
    ExpectRampStart(
        LastFramePerAxis(ReadFile(frames).substr(0, StartOfLine(ReadFile(frames), stalledLines))),
        FramesFrom(ReadFile(frames), stalledLines));

    console->Signal(SIGTERM);
    EXPECT_EQ(console->Wait(15), 0) << Console();
}

}  // namespace
