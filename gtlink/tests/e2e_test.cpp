// The driver with the real motion library (libormcs_GT.so, loaded as a program loads it) and
// the engine behind it, a controller-board simulator on TCP and the console simulator:
// Connect, actuator frames reach the board, Disconnect, reconnect after a run of packets that
// do not decrypt, a datagram from another loopback address changes nothing; the seat returns to
// its centre when the packets stop, ramps back in slowly, and every driven axis is centred on
// close; a serial link at the automatic baud rate.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "driver_fixture.h"
#include "e2e_support.h"
#include "gtlink/ormcs_gt.h"
#include "platform/dynamic_library.h"
#include "settings/hardware_setting_files.h"

namespace {

namespace fs = std::filesystem;
using gttest::WaitFor;

// One actuator frame as the board simulator decoded it.
struct Frame {
    std::uint64_t seq = 0;
    int axis = 0, speed = 0, accel = 0, decel = 0, position = 0;
    // The engine's return move: speed 30, acceleration and deceleration 200.
    bool slow() const { return speed == 30 && accel == 200 && decel == 200; }
};

std::vector<Frame> ParseFrames(const std::string& log) {
    static const std::regex line(
        "\\{\"seq\":([0-9]+),\"frame\":\"(current|legacy)\",\"axis\":([0-9]+),\"accel\":([0-9]+),"
        "\"decel\":([0-9]+),\"speed\":([0-9]+),\"position\":([0-9]+)");
    std::vector<Frame> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        out.push_back(Frame{std::stoull(m[1]), std::stoi(m[3]), std::stoi(m[6]), std::stoi(m[4]),
                            std::stoi(m[5]), std::stoi(m[7])});
    }
    return out;
}

// The factory 7-axis layout: axis k's centre (slots 7-14 drive axes 1-8).
constexpr int kCentre[9] = {0, 2500, 2500, 2500, 2500, 1800, 1800, 5000, 5000};

// True when the last frame of every axis 1-8 among `frames` sends it to its centre with the
// slow return move.
bool AllAxesCentredSlowly(const std::vector<Frame>& frames, std::string* why = nullptr) {
    const Frame* last[9] = {};
    for (const Frame& f : frames)
        if (f.axis >= 1 && f.axis <= 8)
            last[f.axis] = &f;
    for (int axis = 1; axis <= 8; ++axis) {
        if (last[axis] == nullptr || last[axis]->position != kCentre[axis] || !last[axis]->slow()) {
            if (why != nullptr)
                *why = "axis " + std::to_string(axis) + " last at " +
                       (last[axis] ? std::to_string(last[axis]->position) + " speed " +
                                         std::to_string(last[axis]->speed)
                                   : std::string("nothing"));
            return false;
        }
    }
    return true;
}

const fs::path kBin = RIG_BIN_DIR;

class GtEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gtlink_e2e_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config/Norvak/ORMIX");
        board_ = std::make_unique<e2e::Child>(
            std::vector<std::string>{(kBin / "board_sim").string(), "--tcp", "--host", "127.0.0.1",
                                     "--port", "0", "--max-seconds", "120"},
            dir_ / "board.log");
        std::smatch m;
        const std::regex where("tcp 127\\.0\\.0\\.1 ([0-9]+)");
        ASSERT_TRUE(WaitFor([&] {
            board_log_ = e2e::ReadFile(dir_ / "board.log");
            return std::regex_search(board_log_, m, where);
        }));
        const int boardPort = std::stoi(m[1]);

        // The rig's settings, written by the same code the control program saves them with.
        ComSetting com = settings::DefaultComSetting();
        com.TYPE = kComTypeTcp;
        com.TCP_AUTO_SEARCH = 0;
        com.TCP_IP = 0x7F000001;
        com.TCP_PORT = boardPort;
        settings::CIniFileComSetting file;
        ASSERT_EQ(file.BuildPath(dir_ / "config/Norvak/ORMIX"), 1);
        ASSERT_EQ(file.Save(com), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);

        library_ = platform::DynamicLibrary::Open((kBin / "libormcs_GT.so").string());
        ASSERT_TRUE(library_);
        api_.open = library_->Function<int (*)()>("ormcsGTPhysicsOpen");
        api_.send = library_->Function<int (*)(const GtMotionRecord*)>("ormcsGTPhysicsSend");
        api_.close = library_->Function<void (*)()>("ormcsGTPhysicsClose");
        ASSERT_TRUE(api_.open && api_.send && api_.close);
    }
    void TearDown() override {
        board_.reset();
        fs::remove_all(dir_);
    }
    std::vector<Frame> Frames() { return ParseFrames(e2e::ReadFile(dir_ / "board.log")); }
    std::size_t BoardFrames() {
        board_log_ = e2e::ReadFile(dir_ / "board.log");
        return e2e::CountOf(board_log_, "\"frame\":\"current\"") +
               e2e::CountOf(board_log_, "\"frame\":\"legacy\"");
    }

    fs::path dir_;
    std::unique_ptr<e2e::Child> board_;
    std::string board_log_;
    std::unique_ptr<platform::DynamicLibrary> library_;
    gtlink::MotionApi api_;
    gttest::StatusLog status_;
};

TEST_F(GtEndToEnd, ConsoleDrivesTheBoardThroughTheMotionLibrary) {
    const std::uint16_t receivePort = gttest::FreeUdpPort();
    gtsim::ConsoleSim console(gttest::ConsoleFor(receivePort));
    ASSERT_TRUE(console.Open());
    console.Start();

    gtlink::DriverOptions o;
    o.heartbeatPort = console.port();
    o.receivePort = receivePort;
    o.packetWaitMs = 1000;
    o.targetPollMs = 100;
    gtlink::Driver driver(o, api_, status_.Callback());
    driver.Start();
    ASSERT_TRUE(driver.motionReady()) << board_log_;
    const std::size_t framesAtOpen = BoardFrames();  // the library centres the rig on open

    ASSERT_TRUE(driver.Connect("127.0.0.2"));
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Connected"; }));
    ASSERT_TRUE(WaitFor([&] { return BoardFrames() > framesAtOpen + 20; })) << board_log_;

    // Another loopback address sends a packet-sized datagram: nothing changes.
    platform::Socket stranger = platform::Socket::Udp();
    ASSERT_TRUE(stranger.Bind(gttest::kStranger, 0));
    std::uint8_t junk[gtlink::kPacketBytes] = {};
    ASSERT_EQ(stranger.SendTo(junk, sizeof junk, 0x7F000001, receivePort),
              static_cast<int>(sizeof junk));
    ASSERT_TRUE(WaitFor([&] { return driver.ignoredDatagrams() >= 1; }));
    EXPECT_EQ(driver.connections(), 1u);

    // A run of packets that do not decrypt ends the connection; the target is still set, so it
    // comes back.
    console.SendWrongMagic(60);
    ASSERT_TRUE(WaitFor([&] { return status_.Count("Connected") == 2; }));
    EXPECT_EQ(driver.connections(), 2u);
    const std::uint64_t sent = driver.recordsSent();
    ASSERT_TRUE(WaitFor([&] { return driver.recordsSent() > sent + 10; }));

    driver.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return status_.last() == "Disconnected"; }));
    const std::uint64_t afterDisconnect = driver.recordsSent();
    platform::SleepMs(300);
    EXPECT_LE(driver.recordsSent(), afterDisconnect + 1);

    driver.Finalize();  // centres the rig and closes the link
    EXPECT_EQ(driver.connections(), 2u);
}

TEST_F(GtEndToEnd, SeatCentresWhenPacketsStopRampsBackAndEveryAxisCentresOnClose) {
    const std::uint16_t receivePort = gttest::FreeUdpPort();
    gtsim::ConsoleSim console(gttest::ConsoleFor(receivePort));
    ASSERT_TRUE(console.Open());
    console.Start();
    gtlink::DriverOptions o;
    o.heartbeatPort = console.port();
    o.receivePort = receivePort;
    o.targetPollMs = 100;
    gtlink::Driver driver(o, api_, status_.Callback());
    driver.Start();
    ASSERT_TRUE(driver.motionReady()) << board_log_;
    ASSERT_TRUE(driver.Connect("127.0.0.2"));
    // Driving, past the ramp: the settings' own moves (body 125, seat 250).
    ASSERT_TRUE(WaitFor([&] {
        const auto f = Frames();
        return !f.empty() && f.back().speed >= 125;
    })) << board_log_;

    // The console goes quiet: the seat goes to its centre slowly, all eight axes.
    console.SetSending(false);
    std::string why;
    ASSERT_TRUE(WaitFor([&] { return AllAxesCentredSlowly(Frames(), &why); }, 5000)) << why;
    platform::SleepMs(300);
    const std::vector<Frame> rest = Frames();
    ASSERT_TRUE(AllAxesCentredSlowly(rest, &why)) << why;  // and it stays there

    // Packets again: the first step leaves the centre at the slow move on every axis, then the
    // settings' own moves take over.
    console.SetSending(true);
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= rest.size() + 8; }));
    const std::vector<Frame> back = Frames();
    for (std::size_t i = rest.size(); i < rest.size() + 8; ++i)
        EXPECT_TRUE(back[i].slow()) << "axis " << back[i].axis << " speed " << back[i].speed;
    ASSERT_TRUE(WaitFor([&] {
        const auto f = Frames();
        return f.size() > back.size() && f.back().speed >= 125;
    }));

    // Closing centres every axis the records drove, axis 8 (seat front) included.
    driver.Finalize();
    EXPECT_TRUE(AllAxesCentredSlowly(Frames(), &why)) << why;
}

// A serial board at the automatic baud rate (0): the link opens as it does for the control
// program, at the usual rate first.
TEST_F(GtEndToEnd, SerialLinkOpensAtTheAutomaticBaudRate) {
    board_ = std::make_unique<e2e::Child>(
        std::vector<std::string>{(kBin / "board_sim").string(), "--pty", "--max-seconds", "120"},
        dir_ / "pty.log");
    std::smatch m;
    const std::regex where("pty (/dev/pts/[0-9]+)");
    std::string log;
    ASSERT_TRUE(WaitFor([&] {
        log = e2e::ReadFile(dir_ / "pty.log");
        return std::regex_search(log, m, where);
    }));
    const std::string device = m[1];
    ::setenv("ORMCS_SERIAL_PORTS", device.c_str(), 1);
    ComSetting com = settings::DefaultComSetting();
    com.TYPE = kComTypeSerial;
    com.BOUDRATE = 0;
    com.PORT = 1;
    settings::CIniFileComSetting file;
    ASSERT_EQ(file.BuildPath(dir_ / "config/Norvak/ORMIX"), 1);
    ASSERT_EQ(file.Save(com), 1);

    EXPECT_EQ(api_.open(), 0) << e2e::ReadFile(dir_ / "pty.log");
    api_.close();
    ::unsetenv("ORMCS_SERIAL_PORTS");
}

TEST_F(GtEndToEnd, OpenFailsWithoutABoardAndNothingIsSent) {
    board_.reset();  // the board is gone: the link cannot open
    gtlink::Driver driver(gtlink::DriverOptions{}, api_, status_.Callback());
    driver.Start();
    EXPECT_FALSE(driver.motionReady());
    EXPECT_NE(driver.rigStatus().find("the controller link did not open"), std::string::npos)
        << driver.rigStatus();
    EXPECT_LT(api_.send(nullptr), 0);
    GtMotionRecord r{};
    EXPECT_LT(api_.send(&r), 0);
}

}  // namespace

namespace {

// The library is replaceable by another build of the same three calls: nothing else leaves it.
TEST(GtMotionLibrary, ExportsExactlyTheThreeCalls) {
    const std::string command =
        "nm -D --defined-only " + (kBin / "libormcs_GT.so").string() + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string address, kind, name;
        if (in >> address >> kind >> name && kind != "A")
            names.insert(name);
    }
    ::pclose(pipe);
    EXPECT_EQ(names, (std::set<std::string>{"ormcsGTPhysicsClose", "ormcsGTPhysicsOpen",
                                            "ormcsGTPhysicsSend"}));
}

}  // namespace
