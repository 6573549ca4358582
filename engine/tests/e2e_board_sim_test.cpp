// End to end: samples fed to the exported cueing step reach a separate board simulator process,
// over TCP and over a pseudo-terminal, as the expected frames.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ormcs/ormcs.h"
#include "platform/thread.h"

namespace {

// The board simulator as a child process; killed and reaped when the test ends.
class BoardSim {
  public:
    explicit BoardSim(const std::string& args) {
        out_ = "/tmp/board_sim_e2e_" + std::to_string(::getpid()) + "_" +
               std::to_string(counter_++) + ".jsonl";
        const std::string cmd = "exec '" RIG_BIN_DIR "/board_sim' " + args + " --out '" + out_ +
                                "' --max-seconds 60 < /dev/null";
        pipe_ = ::popen(cmd.c_str(), "r");
        if (pipe_ != nullptr) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, pipe_) != nullptr) {
                announce_ = line;
                std::istringstream in(announce_);
                std::string word;
                std::vector<std::string> words;
                while (in >> word) {
                    words.push_back(word);
                }
                if (words.size() >= 3 && words[words.size() - 2] == "pid") {
                    pid_ = std::stoi(words.back());
                }
                words_ = words;
            }
        }
    }
    ~BoardSim() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
        if (pipe_ != nullptr) {
            ::pclose(pipe_);
        }
        std::remove(out_.c_str());
    }
    bool ok() const { return pid_ > 0; }
    const std::vector<std::string>& words() const { return words_; }
    void Signal(int sig) const { ::kill(pid_, sig); }

    // The JSON lines written so far, waiting (bounded) until at least @p count exist.
    std::vector<std::string> Lines(std::size_t count) const {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i) {
            lines.clear();
            std::ifstream in(out_);
            std::string l;
            while (std::getline(in, l)) {
                lines.push_back(l);
            }
            if (lines.size() >= count) {
                break;
            }
            platform::SleepMs(2);
        }
        return lines;
    }

  private:
    static inline int counter_ = 0;
    FILE* pipe_ = nullptr;
    int pid_ = -1;
    std::string out_;
    std::string announce_;
    std::vector<std::string> words_;
};

int Field(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return -99999;
    }
    return std::stoi(json.substr(at + key.size() + 3));
}

std::string Kind(const std::string& json) {
    const auto at = json.find("\"frame\":\"");
    return json.substr(at + 9, json.find('"', at + 9) - at - 9);
}

// Type 4 (eight actuators incl. the base): slots 22-27, 29, 30 on axes 1-8, centre 2000.
void SetLayout() {
    ActuatorSetting s{};
    s.OM = 4;
    const int slots[8] = {22, 23, 24, 25, 26, 27, 29, 30};
    for (int i = 0; i < 8; ++i) {
        ActuatorSlot& slot = s.slot[slots[i]];
        slot.INF_AXISNO = i + 1;
        slot.INF_CENTER = 2000;
        slot.INF_STROKE = 4000;
        slot.INF_TYPE = slots[i];
    }
    ASSERT_EQ(ormcsSetActuatorSetting(&s), 0);
    BodySetting body{};
    body.BODY_MODE = 1;
    body.BODY_AVG = 1;
    body.BODY_RATE_FL = 1.0;
    body.BODY_RATE_FR = 1.0;
    body.BODY_AMSD_SPEED = 100;
    body.BODY_AMSD_ACCEL = 1000;
    body.BODY_AMSD_SLOWDOWN = 900;
    ChairSetting chair{};
    chair.CHAIR_AVG = 1;
    BodyBaseSetting base{};
    ASSERT_EQ(ormcsSetStateControlMicon(&body, &chair, &base, nullptr), 0);
}

// The run loop's handshake: presence, then version. Returns the board record built from it.
BoardInfo Handshake() {
    BoardInfo board{};
    ormcsClearResDataControlMiconEX();
    EXPECT_EQ(ormcsReqIsControlMiconEX(100), 1);
    ResponseRecord r{};
    for (int i = 0; i < 3000 && r.ack == 0; ++i) {
        ormcsRecvProcMiconEX();
        ormcsGetResDataControlMiconEX(&r);
        platform::SleepMs(1);
    }
    EXPECT_EQ(r.ack, 1);
    EXPECT_EQ(ormcsReqVerControlMiconEX(100), 1);
    for (int i = 0; i < 3000 && r.versionValid == 0; ++i) {
        ormcsRecvProcMiconEX();
        ormcsGetResDataControlMiconEX(&r);
        platform::SleepMs(1);
    }
    EXPECT_EQ(r.versionValid, 1);
    board.valid = r.versionValid;
    for (int i = 0; i < 3; ++i) {
        board.version[i] = r.version[i];
    }
    return board;
}

// Centres everything, then drives until the first step that runs, with gX = 5 (Tf = 50).
void Drive(const BoardInfo& board) {
    ASSERT_EQ(ormcsSendControlMiconDefPos(&board, 0), 0);
    MotionBlock m{};
    m.gX = 5.0;
    VehicleStatus status{};
    status.gear = 2;
    int result = -1;
    for (int i = 0; i < 60 && result != 0; ++i) {
        result = ormcsSendControlMicon(&m, &status, &board, 1, nullptr);
        ASSERT_TRUE(result == 0 || result == -1) << result;
    }
    ASSERT_EQ(result, 0);
}

void CheckFrames(const std::vector<std::string>& lines, const std::string& kind) {
    // is, version, 8 centring frames, 8 driven frames.
    ASSERT_GE(lines.size(), 18u);
    EXPECT_EQ(Kind(lines[0]), "is");
    EXPECT_EQ(Kind(lines[1]), "version");
    std::map<int, int> centred;
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(Kind(lines[i]), kind) << lines[i];
        EXPECT_EQ(Field(lines[i], "speed"), 30);
        EXPECT_EQ(Field(lines[i], "accel"), 200);
        centred[Field(lines[i], "axis")] = Field(lines[i], "position");
        EXPECT_NE(lines[i].find("\"bcc_ok\":true"), std::string::npos);
    }
    EXPECT_EQ(centred.size(), 8u);
    // Body slots 22-25 on axes 1-4 head for +Tf, -Tf, +Tr, -Tr (50 off centre); seat and base
    // stay centred. The first step after the return to centre ramps out of it: 25 counts of the
    // way, with the return's slow move.
    const int expected[8] = {2025, 1975, 2025, 1975, 2000, 2000, 2000, 2000};
    for (int i = 0; i < 8; ++i) {
        const std::string& l = lines[10 + i];
        EXPECT_EQ(Kind(l), kind) << l;
        EXPECT_EQ(Field(l, "axis"), i + 1) << l;
        EXPECT_EQ(Field(l, "position"), expected[i]) << l;
        if (kind == "current") {
            EXPECT_EQ(Field(l, "mode"), 2) << l;  // caller's flag bit 0
        }
    }
    EXPECT_EQ(Field(lines[10], "speed"), 30);
    EXPECT_EQ(Field(lines[10], "decel"), 200);
}

TEST(EndToEnd, TcpBoardSimulatorReceivesTheFrames) {
    BoardSim sim("--tcp --port 0 --version 105");
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(sim.words()[0], "tcp");
    SetLayout();
    ComSetting com{};
    com.TYPE = 1;
    com.TCP_IP = 0x7F000001;
    com.TCP_PORT = std::stoi(sim.words()[2]);
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    const BoardInfo board = Handshake();
    EXPECT_EQ(std::string(board.version, 3), "105");
    Drive(board);
    CheckFrames(sim.Lines(18), "legacy");

    // The board drops the connection: requests then fail until the link is reopened.
    sim.Signal(SIGUSR1);
    bool refused = false;
    for (int i = 0; i < 3000 && !refused; ++i) {
        ormcsRecvProcMiconEX();
        refused = ormcsReqIsControlMiconEX(100) == 0;
        platform::SleepMs(1);
    }
    EXPECT_TRUE(refused);
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    Handshake();
    ormcsCloseControlMiconEX();
}

TEST(EndToEnd, PseudoTerminalBoardWithCurrentFrames) {
    BoardSim sim("--pty --version 600");
    ASSERT_TRUE(sim.ok());
    ASSERT_EQ(sim.words()[0], "pty");
    setenv("ORMCS_SERIAL_PORTS", sim.words()[1].c_str(), 1);
    SetLayout();
    ComSetting com{};
    com.TYPE = 0;
    com.BOUDRATE = 1000000;
    com.PORT = 0;  // search
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    int setting[2] = {};
    ASSERT_EQ(ormcsGetSettingControlMiconEX(setting), 1);
    EXPECT_EQ(setting[0], 1000000);
    EXPECT_EQ(setting[1], 1);
    const BoardInfo board = Handshake();
    EXPECT_EQ(std::string(board.version, 3), "600");
    Drive(board);
    CheckFrames(sim.Lines(18), "current");
    ormcsCloseControlMiconEX();
    EXPECT_EQ(ormcsGetSettingControlMiconEX(setting), 0);
    unsetenv("ORMCS_SERIAL_PORTS");
}

// The run thread and the actuator setting dialog on one link at the same time: the run thread
// centres (eight frames in one write), the dialog sends single test moves. Every frame reaches
// the board whole, none is lost or doubled, and the dialog's moves keep their order.
struct SharedLinkCase {
    const char* name;
    const char* simArgs;
};

class SharedLink : public ::testing::TestWithParam<SharedLinkCase> {};

TEST_P(SharedLink, FramesOfTwoThreadsArriveWhole) {
    BoardSim sim(GetParam().simArgs);
    ASSERT_TRUE(sim.ok());
    SetLayout();
    ComSetting com{};
    if (sim.words()[0] == "tcp") {
        com.TYPE = 1;
        com.TCP_IP = 0x7F000001;
        com.TCP_PORT = std::stoi(sim.words()[2]);
    } else {
        setenv("ORMCS_SERIAL_PORTS", sim.words()[1].c_str(), 1);
        com.TYPE = 0;
        com.BOUDRATE = 1000000;
        com.PORT = 1;
    }
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);

    constexpr int kCentrings = 400;
    constexpr int kMoves = 1600;
    const BoardInfo board{};  // no version: the legacy frame
    std::thread run([&] {
        for (int i = 0; i < kCentrings; ++i) {
            ormcsSendControlMiconDefPos(&board, 0);
        }
    });
    std::thread dialog([&] {
        ActuatorSlot slot{};
        slot.INF_AXISNO = 3;
        slot.INF_CENTER = 2000;
        slot.INF_STROKE = 4000;
        const ActuatorMove move{77, 300, 400};
        ActuatorTarget target{};
        for (int i = 0; i < kMoves; ++i) {
            target.position = 1000 + i;
            ormcsSendControlMiconActuator(&slot, &move, &target, &board, 0);
        }
    });
    run.join();
    dialog.join();

    const std::size_t total = kCentrings * 8 + kMoves;
    const std::vector<std::string> lines = sim.Lines(total);
    EXPECT_EQ(lines.size(), total);
    int centring = 0;
    int moves = 0;
    for (const std::string& l : lines) {
        ASSERT_EQ(Kind(l), "legacy") << l;
        ASSERT_NE(l.find("\"bcc_ok\":true"), std::string::npos) << l;
        ASSERT_NE(l.find("\"digits_ok\":true"), std::string::npos) << l;
        if (Field(l, "speed") == 77) {
            EXPECT_EQ(Field(l, "position"), 1000 + moves) << l;
            ++moves;
        } else {
            EXPECT_EQ(Field(l, "speed"), 30) << l;
            ++centring;
        }
    }
    EXPECT_EQ(centring, kCentrings * 8);
    EXPECT_EQ(moves, kMoves);
    ormcsCloseControlMiconEX();
    unsetenv("ORMCS_SERIAL_PORTS");
}

INSTANTIATE_TEST_SUITE_P(Links, SharedLink,
                         ::testing::Values(SharedLinkCase{"Tcp", "--tcp --port 0"},
                                           SharedLinkCase{"PseudoTerminal", "--pty"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
