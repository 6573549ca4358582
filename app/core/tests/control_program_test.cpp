// The start-up and the stop, restart and pause sequences with the real engine library: a run
// never leaves a second thread, a stale remote-setting block or an open link behind.
#include "core/control_program.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include <ormcs/ormcs.h>

#include "core/field_bus_fallback.h"
#include "core/ormcs_engine.h"
#include "core/status_log.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/local_time.h"
#include "platform/message_registry.h"
#include "platform/pseudo_terminal.h"
#include "platform/shared_memory.h"
#include "platform/tcp_stream.h"
#include "program_engine_double.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// A loopback TCP listener standing in for the board: it only accepts and watches the
// connection (the run loop then fails its alive check and reconnects, which is fine here).
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (conn_ >= 0)
            ::close(conn_);
        ::close(fd_);
    }
    int port() const { return port_; }
    /// Waits for a connection (at most `ms`); true when one was accepted.
    bool Accept(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return false;
        if (conn_ >= 0)
            ::close(conn_);
        conn_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return conn_ >= 0;
    }
    /// True when the accepted connection was closed by the other side within `ms`.
    bool PeerClosed(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buf[256];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1) {
                const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
                if (n <= 0)
                    return true;  // requests are read and dropped
            }
        }
        return false;
    }

  private:
    int fd_ = -1;
    int conn_ = -1;
    int port_ = 0;
};

// A fresh program folder with an empty addon folder, and an empty settings folder beside it.
fs::path EmptyProgram(const std::string& name) {
    const fs::path root = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "program" / "addon");
    fs::create_directories(root / "settings");
    return root;
}

// Options of a program in @p root (see EmptyProgram) with a remote-setting block of its own.
ProgramOptions OptionsIn(const fs::path& root, const std::string& blockName) {
    ProgramOptions options;
    options.programDir = root / "program";
    options.settingsDir = root / "settings";
    options.remoteBlockName = "Local\\" + blockName + "_" + std::to_string(::getpid());
    return options;
}

// A fresh program folder with the fake addon (supporting a game that never runs) and a settings
// folder whose Setting.ini starts with @p mainSection and sends the run to @p board over TCP.
fs::path ProgramOverTcp(const std::string& name, int boardPort, const char* mainSection = "") {
    const std::string tag = std::to_string(::getpid());
    const fs::path root = EmptyProgram(name);
    fs::create_symlink(fs::path(FAKE_ADDON_DIR) / "fake_addon_a.so",
                       root / "program" / "addon" / "fake_addon_a.so");
    ::setenv("RIG_FAKE_SUPPORT_A", ("nogame" + tag + ".exe/No Game").c_str(), 1);
    std::FILE* f = std::fopen((root / "settings" / "Setting.ini").c_str(), "w");
    std::fprintf(f, "%s[COM_SETTING]\nTYPE=1\nTCP_AUTO_SEARCH=0\nTCP_PORT=%d\n", mainSection,
                 boardPort);
    std::fclose(f);
    return root;
}

TEST(ControlProgramTest, SequencesNeverLeaveARunABlockOrALinkBehind) {
    Listener board;
    const fs::path root = ProgramOverTcp("rig_program", board.port());

    ProgramOptions options = OptionsIn(root, "rig_program_test");
    platform::MessageQueue queue;
    {
        ControlProgram program(options);
        ASSERT_TRUE(program.Startup(queue.handle()));
        EXPECT_TRUE(program.running());
        EXPECT_TRUE(RemoteSettingClient::Open(options.remoteBlockName));

        ASSERT_TRUE(board.Accept(10000)) << "the run connects to the configured board";
        // Reconnect: the old link is closed before a new run starts.
        program.RestartSequence();
        EXPECT_TRUE(board.PeerClosed(3000));
        EXPECT_TRUE(program.running());
        ASSERT_TRUE(board.Accept(10000));

        // Repeated restarts: one run, one block, every time.
        for (int i = 0; i < 5; ++i) {
            program.RestartSequence();
            EXPECT_TRUE(program.running());
            EXPECT_FALSE(program.stopped());
            EXPECT_TRUE(RemoteSettingClient::Open(options.remoteBlockName));
        }
        EXPECT_TRUE(board.PeerClosed(3000));

        // Pause: no run, no block; restarts while paused only report "stopped".
        program.SetPaused(true);
        EXPECT_FALSE(program.running());
        EXPECT_FALSE(RemoteSettingClient::Open(options.remoteBlockName));
        program.RestartSequence();
        EXPECT_FALSE(program.running());
        program.SetPaused(false);
        EXPECT_TRUE(program.running());

        // A client holding the block open keeps it existing: a restart cannot start the run.
        program.StopSequence();
        auto foreign = platform::SharedMemory::Create(options.remoteBlockName, kRemoteBlockSize);
        ASSERT_TRUE(foreign);
        program.RestartSequence();
        EXPECT_FALSE(program.running());
        foreign.reset();
        program.RestartSequence();
        EXPECT_TRUE(program.running());
        program.Shutdown();
        EXPECT_FALSE(program.running());
        EXPECT_FALSE(RemoteSettingClient::Open(options.remoteBlockName));
    }
    bool sawFailedStart = false;
    for (const auto& m : queue.Drain()) {
        sawFailedStart |= m.msg == WM_RIG_STEP_STATE &&
                          StatusReasons::Row(m.wparam) == kStepProcessStart &&
                          m.lparam == kStateFailed;
    }
    EXPECT_TRUE(sawFailedStart);
    ::unsetenv("RIG_FAKE_SUPPORT_A");
    fs::remove_all(root);
}

TEST(ControlProgramTest, EmptyAddonFolderFailsTheSettingsStep) {
    const fs::path root = EmptyProgram("rig_program_empty");
    ProgramOptions options = OptionsIn(root, "rig_program_empty");
    platform::MessageQueue queue;
    ControlProgram program(options);
    EXPECT_FALSE(program.Startup(queue.handle()));
    EXPECT_FALSE(program.running()) << "no connection is attempted";
    bool failed = false;
    for (const auto& m : queue.Drain()) {
        if (m.msg != WM_RIG_STEP_STATE || StatusReasons::Row(m.wparam) != kStepSettingRead ||
            m.lparam != kStateFailed) {
            continue;
        }
        failed = true;
        // The row says which part of the start-up failed, naming the folder.
        EXPECT_EQ(program.reasons().Reason(m.wparam),
                  "no usable game addon in " + (root / "program" / "addon").string());
    }
    EXPECT_TRUE(failed);
    fs::remove_all(root);
}

// The stop key, as the keyboard hook posts it: engages the stop on the hook's thread and still
// reaches the front end, which also hears of the stop; other keys only pass through. A held
// key's repeats never release the stop, a new press a second later does; a park stays parked.
TEST(ControlProgramTest, StopKeyFromTheHookEngagesAndTheOwnerHearsOfIt) {
    const fs::path root = EmptyProgram("rig_program_stop");
    ProgramOptions options = OptionsIn(root, "rig_program_stop");
    platform::MessageQueue queue;
    ControlProgram program(options);
    program.Startup(queue.handle());
    ASSERT_NE(program.hookTarget(), 0u);
    ASSERT_EQ(program.stopKey(), kDefaultStopKey);
    queue.Drain();
    auto press = [&](std::uintptr_t key, std::intptr_t flags) {
        ASSERT_TRUE(platform::PostMessage(program.hookTarget(), WM_RIG_HOOK_KEY, key, flags));
    };
    auto count = [](const std::vector<platform::Message>& messages, std::uint32_t msg,
                    std::uintptr_t w) {
        int n = 0;
        for (const auto& m : messages)
            n += m.msg == msg && m.wparam == w;
        return n;
    };
    const EmergencyStop& stop = program.emergencyStop();

    press(123, 0);  // F12: passed on, no stop
    EXPECT_FALSE(stop.engaged());
    press(kDefaultStopKey, 0);
    EXPECT_TRUE(stop.engaged());
    press(kDefaultStopKey, 128);  // its key-up
    press(kDefaultStopKey, 0);    // a new press within a second does not resume
    EXPECT_TRUE(stop.engaged());
    auto messages = queue.Drain();
    EXPECT_EQ(count(messages, WM_RIG_HOOK_KEY, 123), 1);
    EXPECT_EQ(count(messages, WM_RIG_HOOK_KEY, kDefaultStopKey), 3);
    EXPECT_EQ(count(messages, WM_RIG_EMERGENCY_STOP, 1), 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    press(kDefaultStopKey, 0);  // the keyboard repeating the held key: no press
    EXPECT_TRUE(stop.engaged());
    press(kDefaultStopKey, 128);
    press(kDefaultStopKey, 0);  // up and pressed again, a second later: resumes
    EXPECT_FALSE(stop.engaged());
    messages = queue.Drain();
    EXPECT_EQ(count(messages, WM_RIG_EMERGENCY_STOP, 0), 1);

    // A parked rig stays parked, whatever the key does.
    program.emergencyStop().Park("console");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    press(kDefaultStopKey, 128);
    press(kDefaultStopKey, 0);
    EXPECT_TRUE(stop.engaged());
    EXPECT_TRUE(stop.parking());
    program.Shutdown();
    EXPECT_EQ(program.hookTarget(), 0u);
    fs::remove_all(root);
}

// Who may drive the rig is the core's: while a setting dialog or the updater holds it, no
// restart, resume or test move starts motion; after shutdown nothing starts a run.
TEST(ControlProgramTest, AHoldKeepsRestartsAndResumesOutAndShutdownEndsEveryRun) {
    const fs::path root = EmptyProgram("rig_program_hold");
    ProgramOptions options = OptionsIn(root, "rig_program_hold");
    std::vector<std::string> notices;
    std::mutex noticesMutex;
    options.notice = [&](std::string_view text) {
        std::lock_guard lock(noticesMutex);
        notices.emplace_back(text);
    };
    platform::MessageQueue queue;
    ControlProgram program(options);
    program.Startup(queue.handle());

    ASSERT_TRUE(program.BeginHold(DriveHolder::kSettingDialog, HeldRun::kSuspendMotion));
    EXPECT_FALSE(program.operation().MotionEnabled());
    EXPECT_FALSE(program.BeginHold(DriveHolder::kFirmwareUpdater, HeldRun::kStopRun));
    EXPECT_FALSE(program.RestartSequence());
    EXPECT_FALSE(program.SetPaused(true));
    EXPECT_FALSE(program.RequestTestMove(2, "test"));
    EXPECT_FALSE(program.operation().MotionEnabled()) << "nothing turned motion back on";
    EXPECT_FALSE(program.paused());
    program.EndHold(DriveHolder::kSettingDialog, HeldRun::kSuspendMotion);
    EXPECT_TRUE(program.operation().MotionEnabled());
    {
        std::lock_guard lock(noticesMutex);
        // (Run as root, the start's own notice comes first.)
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const std::string& n) {
            return n.find("has the rig") != std::string::npos;
        }));
    }

    // The updater's hold stops the run; shutdown while it holds: nothing restarts.
    ASSERT_TRUE(program.BeginHold(DriveHolder::kFirmwareUpdater, HeldRun::kStopRun));
    EXPECT_FALSE(program.running());
    program.Shutdown();
    program.EndHold(DriveHolder::kFirmwareUpdater, HeldRun::kStopRun);
    EXPECT_FALSE(program.RestartSequence());
    EXPECT_FALSE(program.SetPaused(false));
    EXPECT_FALSE(program.RunSettingDialog(HeldRun::kStopRun, [] {}));
    EXPECT_FALSE(program.running());
    fs::remove_all(root);
}

std::string ReadAll(const fs::path& file) {
    std::string text;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// TYPE=2 without the EtherCAT driver and a log that cannot be opened: the start goes on (over
// the serial port, without a log) and the settings row says both; once the log opens it holds
// the warning and the rows' changes.
TEST(ControlProgramTest, StartUpWarnsAboutAMissingDriverAndAnUnopenableLog) {
    const std::string tag = std::to_string(::getpid());
    const fs::path root = EmptyProgram("rig_program_warn");
    fs::create_symlink(fs::path(FAKE_ADDON_DIR) / "fake_addon_a.so",
                       root / "program" / "addon" / "fake_addon_a.so");
    ::setenv("RIG_FAKE_SUPPORT_A", ("nogame" + tag + ".exe/No Game").c_str(), 1);
    {
        std::FILE* f = std::fopen((root / "settings" / "Setting.ini").c_str(), "w");
        std::fprintf(f, "[MAIN_SETTING]\nUSE_LOG=1\n[COM_SETTING]\nTYPE=2\n");
        std::fclose(f);
    }
    const platform::LocalTime today = platform::LocalTimeNow();
    const fs::path logFile =
        root / "settings" / LogFile::FileName(today.year, today.month, today.day);
    fs::create_directories(logFile);  // a folder where the log file should be
    rigtest::ProgramEngineDouble engine;
    engine.driverFolder = (root / "program").string();
    ProgramOptions options = OptionsIn(root, "rig_program_warn");
    options.engine = &engine;
    const std::string driver =
        "EtherCAT driver library not installed (ormdrv_soem.so, looked for "
        "in " +
        (root / "program").string() + "): TYPE=2 runs over the serial port instead";
    for (int round = 0; round < 2; ++round) {
        platform::MessageQueue queue;
        ControlProgram program(options);
        ASSERT_TRUE(program.Startup(queue.handle()));
        program.Shutdown();
        std::string reason;
        for (const auto& m : queue.Drain()) {
            if (m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) == kStepSettingRead &&
                m.lparam == kStateOk && reason.empty())
                reason = program.reasons().Reason(m.wparam);
        }
        if (round == 0) {
            EXPECT_EQ(reason, driver + "; USE_LOG=1, but the log file cannot be opened: " +
                                  logFile.string() + ": Is a directory");
            fs::remove(logFile);
            continue;
        }
        EXPECT_EQ(reason, driver);
        const std::string log = ReadAll(logFile);
        EXPECT_NE(log.find("\tSetting: " + driver + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\tStatus: Setting read: OK - " + driver + "\r\n"), std::string::npos)
            << log;
    }
    ::unsetenv("RIG_FAKE_SUPPORT_A");
    fs::remove_all(root);
}

// A rig without a field-bus driver is told that the library is not installed, with the file
// and the folder it was looked for in; a file that is there but does not load is named as a
// library that did not load. A driver that loaded, or a transport that needs none, says nothing.
TEST(ControlProgramTest, FieldBusFallbackNoteTellsAMissingDriverFromABrokenOne) {
    const fs::path folder = EmptyProgram("rig_program_drivers") / "program";
    {
        std::FILE* f = std::fopen((folder / "ormdrv_MNet.so").c_str(), "w");
        std::fputs("not a library", f);
        std::fclose(f);
    }
    const FieldBusDrivers none{false, false};
    const std::string tail = "runs over the serial port instead";
    struct Case {
        int type;
        FieldBusDrivers drivers;
        fs::path folder;
        std::string expected;
    };
    const Case cases[] = {
        {kComTypeEtherCat, none, folder,
         "EtherCAT driver library not installed (ormdrv_soem.so, looked for in " + folder.string() +
             "): TYPE=2 " + tail},
        {kComTypeMotionnet, none, folder,
         "Motionnet driver library " + (folder / "ormdrv_MNet.so").string() +
             " did not load (not a usable driver library): TYPE=3 " + tail},
        {kComTypeEtherCat, none, fs::path(),
         "EtherCAT driver library did not load (ormdrv_soem.so, looked for beside libormcs.so): "
         "TYPE=2 " +
             tail},
        {kComTypeEtherCat, {true, false}, folder, ""},
        {kComTypeMotionnet, {false, true}, folder, ""},
        {kComTypeSerial, none, folder, ""},
        {kComTypeTcp, none, folder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(FieldBusFallbackNote(c.type, c.drivers, c.folder), c.expected);
    }
    fs::remove_all(folder.parent_path());
}

// The engine loads its drivers from its own folder (bin/), not from the program's (this test
// runs from tests/), and the note names that folder.
TEST(ControlProgramTest, TheEngineNamesTheFolderItLoadsDriversFrom) {
    OrmcsEngine engine;
    EXPECT_EQ(fs::canonical(engine.DriverFolder()), fs::canonical(RIG_BIN_DIR));
}

// The stop and its release are log lines of their own: each ends its line, so the next entry
// does not run on behind it.
TEST(ControlProgramTest, EmergencyStopLogLinesEndTheirLines) {
    Listener board;
    const fs::path root =
        ProgramOverTcp("rig_program_log", board.port(), "[MAIN_SETTING]\nUSE_LOG=1\n");
    ProgramOptions options = OptionsIn(root, "rig_program_log");
    platform::MessageQueue queue;
    {
        ControlProgram program(options);
        ASSERT_TRUE(program.Startup(queue.handle()));
        ASSERT_TRUE(program.log().IsOpen());
        EXPECT_TRUE(program.emergencyStop().Engage("test stop"));
        EXPECT_TRUE(program.emergencyStop().Release("test resume"));
        program.Shutdown();
    }
    const platform::LocalTime today = platform::LocalTimeNow();
    const std::string text =
        ReadAll(root / "settings" / LogFile::FileName(today.year, today.month, today.day));
    EXPECT_NE(text.find("\temergency stop engaged (test stop)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\temergency stop released (test resume)\r\n"), std::string::npos) << text;
    ::unsetenv("RIG_FAKE_SUPPORT_A");
    fs::remove_all(root);
}

// A front end that stopped taking messages: its queue is full, every status post is refused.
// The program counts the losses and says so once, instead of a line per message or nothing.
TEST(ControlProgramTest, FullFrontEndQueueIsCountedAndReportedOnce) {
    const fs::path root = EmptyProgram("rig_program_full");
    ProgramOptions options = OptionsIn(root, "rig_program_full");
    platform::MessageQueue queue;
    for (size_t i = 0; i < platform::MessageQueue::kCapacity; ++i)
        ASSERT_TRUE(platform::PostMessage(queue.handle(), 1, 0, 0));
    {
        ControlProgram program(options);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(program.Startup(queue.handle()));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_GE(program.lostMessages(), 3u) << "main state and the settings row were refused";
        EXPECT_EQ(program.lostMessages(), queue.dropped());
        size_t reports = 0;
        for (size_t at = err.find("not delivered"); at != std::string::npos;
             at = err.find("not delivered", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(reports, 1u) << err;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// Rows written to the log once per outcome, failures again when their reason changes, a
// flapping row at most ten lines a minute with the count of what it left out.
// A board that answers and then stops reading while its connection stays open: its receive
// side hangs, but it still sends an ACK every 20 ms, so its alive checks pass and only the
// writes can notice. A small receive window lets the sender's buffers fill quickly.
class StalledBoard {
  public:
    StalledBoard() : listener_(platform::TcpListener::Listen(0x7F000001, 0)) {
        const int small = 4096;
        ::setsockopt(listener_->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StalledBoard() {
        done_ = true;
        thread_.join();
    }
    int port() const { return listener_->port(); }
    void StopReading() { reading_ = false; }
    int connections() const { return connections_; }

  private:
    void Serve() {
        std::unique_ptr<platform::TcpStream> conn;
        auto lastAck = std::chrono::steady_clock::now();
        while (!done_) {
            if (auto next = listener_->Accept(conn ? 0 : 5)) {
                conn = std::move(next);
                ++connections_;
            }
            if (!conn)
                continue;
            char buf[256];
            if (reading_) {
                const int n = conn->ReceiveNow(buf, sizeof buf);
                if (n > 0)
                    conn->SendAll("\x06\x02&105\x03", 7);  // ACK and the version, to anything
                else if (n < 0)
                    conn.reset();
            } else if (std::chrono::steady_clock::now() - lastAck >=
                       std::chrono::milliseconds(20)) {
                conn->SendAll("\x06", 1);
                lastAck = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<platform::TcpListener> listener_;
    std::atomic<bool> done_{false};
    std::atomic<bool> reading_{true};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Single-actuator commands from a thread of their own, as the actuator dialog sends them, until
// stopped; keeps the longest call.
class CommandFlood {
  public:
    CommandFlood() : thread_([this] { Run(); }) {}
    ~CommandFlood() { Stop(); }
    void Stop() {
        go_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    long long slowestMs() const { return slowestMs_; }

  private:
    void Run() {
        ActuatorSlot slot{};
        slot.INF_AXISNO = 1;
        slot.INF_STROKE = 4000;
        const ActuatorMove move{125, 1500, 1500};
        ActuatorTarget target{};
        const BoardInfo info{1, {'1', '0', '5'}, 0};
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; go_ && i < 5000000 &&
                        std::chrono::steady_clock::now() - began < std::chrono::seconds(60);
             ++i) {
            target.position = i % 4000;
            const auto start = std::chrono::steady_clock::now();
            ormcsSendControlMiconActuator(&slot, &move, &target, &info, 0);
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            if (ms > slowestMs_)
                slowestMs_ = ms;
            // Leaves the link lock to the run thread now and then; between the breaks the
            // commands come fast, so the buffers on the way fill within seconds.
            if (i % 64 == 63)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::atomic<bool> go_{true};
    std::atomic<long long> slowestMs_{0};
    std::thread thread_;  // last: starts once the members above exist
};

// Waits (bounded) for a step message of `row` with `state`; its reason goes to `reason`.
bool WaitStep(platform::MessageQueue& queue, const ControlProgram& program, int row, intptr_t state,
              int ms, std::string* reason = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    platform::Message m;
    while (std::chrono::steady_clock::now() < end) {
        if (queue.WaitOne(m, 50) && m.msg == WM_RIG_STEP_STATE &&
            StatusReasons::Row(m.wparam) == row && m.lparam == state) {
            if (reason != nullptr)
                *reason = program.reasons().Reason(m.wparam);
            return true;
        }
    }
    return false;
}

long long StopMs(ControlProgram& program) {
    const auto start = std::chrono::steady_clock::now();
    program.StopSequence();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// The board stops reading while the commands keep coming. No call waits for good: the write
// that finds no room breaks the link within the send time-out, the run's next board check says
// the connection was lost, the run reconnects, and a stop ends the run within a bound.
TEST(ControlProgramTest, BoardThatStopsReadingNeverHangsTheRunOrTheStop) {
    StalledBoard board;
    const fs::path root = ProgramOverTcp("rig_program_stall", board.port());
    ProgramOptions options = OptionsIn(root, "rig_program_stall");
    platform::MessageQueue queue;
    ControlProgram program(options);
    ASSERT_TRUE(program.Startup(queue.handle()));
    ASSERT_TRUE(WaitStep(queue, program, kStepConnect, kStateOk, 10000));

    board.StopReading();
    CommandFlood dialog;
    std::string reason;
    EXPECT_TRUE(WaitStep(queue, program, kStepConnect, kStateFailed, 30000, &reason))
        << "the lost link shows";
    EXPECT_EQ(reason.rfind("lost the connection to the controller at ", 0), 0u) << reason;
    EXPECT_NE(reason.find(":" + std::to_string(board.port()) + ": "), std::string::npos) << reason;
    const auto waitedFrom = std::chrono::steady_clock::now();
    while (board.connections() < 2 &&
           std::chrono::steady_clock::now() - waitedFrom < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(board.connections(), 2) << "the run reconnects";

    // The stop, with the commands still coming and the board still not reading.
    EXPECT_LT(StopMs(program), 5000);
    EXPECT_FALSE(program.running());
    dialog.Stop();
    EXPECT_LT(dialog.slowestMs(), 5000)
        << "a command waits for the link's time-out at most, about "
        << platform::TcpStream::kSendTimeoutMs << " ms, plus one other call";
    program.Shutdown();
    ::unsetenv("RIG_FAKE_SUPPORT_A");
    fs::remove_all(root);
}

// The same on a serial line: the board's side of a pseudo-terminal stops reading (it still
// sends an ACK every 20 ms) and the line's buffer fills. Every write there has its own short
// time-out, so nothing waits for good either; the request that does not get through fails the
// connect row naming the device, the port is opened again and a stop ends the run at once.
TEST(ControlProgramTest, SerialBoardThatStopsReadingIsReportedAndReopened) {
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);
    ::setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    std::atomic<bool> reading{true}, done{false};
    std::thread board([&] {
        auto lastAck = std::chrono::steady_clock::now();
        char buf[256];
        while (!done) {
            if (reading) {
                if (pty->WaitReadable(1) && pty->Read(buf, sizeof buf) > 0)
                    pty->Write("\x06\x02&105\x03", 7, 100);
            } else {
                if (std::chrono::steady_clock::now() - lastAck >= std::chrono::milliseconds(20)) {
                    pty->Write("\x06", 1, 100);
                    lastAck = std::chrono::steady_clock::now();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    const fs::path root = ProgramOverTcp("rig_program_serial_stall", 1);
    {
        std::FILE* f = std::fopen((root / "settings" / "Setting.ini").c_str(), "w");
        std::fprintf(f, "[COM_SETTING]\nTYPE=0\nPORT=1\nBOUDRATE=250000\n");
        std::fclose(f);
    }
    ProgramOptions options = OptionsIn(root, "rig_program_serial_stall");
    platform::MessageQueue queue;
    ControlProgram program(options);
    ASSERT_TRUE(program.Startup(queue.handle()));
    ASSERT_TRUE(WaitStep(queue, program, kStepConnect, kStateOk, 15000));

    reading = false;
    CommandFlood dialog;
    std::string reason;
    EXPECT_TRUE(WaitStep(queue, program, kStepConnect, kStateFailed, 30000, &reason))
        << "the lost link shows";
    EXPECT_EQ(reason, "lost the link to the controller on " + pty->devicePath() +
                          ": the port refused the request or did not take it in time; "
                          "reconnecting");
    EXPECT_TRUE(WaitStep(queue, program, kStepPortOpen, kStateOk, 10000)) << "opened again";

    EXPECT_LT(StopMs(program), 5000);
    EXPECT_FALSE(program.running());
    dialog.Stop();
    EXPECT_LT(dialog.slowestMs(), 5000) << "a serial command waits its own time-out at most";
    program.Shutdown();
    done = true;
    board.join();
    ::unsetenv("ORMCS_SERIAL_PORTS");
    ::unsetenv("RIG_FAKE_SUPPORT_A");
    fs::remove_all(root);
}

TEST(LogFileTest, StatusChangesAreLoggedOncePerOutcomeAndRateLimited) {
    platform::ManualClock clock(1000);
    platform::SetClockForTesting(&clock);
    const fs::path dir = fs::temp_directory_path() / ("rig_slog_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    LogFile log;
    ASSERT_TRUE(log.Open(dir));
    StatusLog status(log);
    const struct {
        int row;
        intptr_t state;
        const char* reason;
    } steps[] = {
        {kStepPortOpen, kStateStarted, ""},    {kStepPortOpen, kStateFailed, "busy"},
        {kStepPortOpen, kStateStarted, ""},    {kStepPortOpen, kStateFailed, "busy"},
        {kStepPortOpen, kStateFailed, "gone"}, {kStepPortOpen, kStateOk, ""},
        {kStepConnect, kStateBlank, ""},       {kStepVersion, VersionState('6', '0', '1'), ""},
    };
    for (const auto& s : steps)
        status.Step(s.row, s.state, s.reason);
    for (int i = 0; i < 30; ++i)
        status.Step(kStepDataRead, i % 2 ? kStateOk : kStateFailed, "");
    clock.Advance(60000);
    status.Step(kStepDataRead, kStateFailed, "");
    const fs::path file = log.path();
    log.Close();
    platform::SetClockForTesting(nullptr);

    std::vector<std::string> lines;
    const std::string text = ReadAll(file);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(text.find('\t', at) + 1, end - text.find('\t', at) - 1));
        at = end + 2;
    }
    std::vector<std::string> want = {"Status: Port open: NG - busy", "Status: Port open: NG - gone",
                                     "Status: Port open: OK", "Status: Version: 601"};
    for (int i = 0; i < StatusLog::kPerMinute; ++i)
        want.push_back(i % 2 ? "Status: Data read: OK" : "Status: Data read: NG");
    want.push_back("Status: Data read: NG (20 earlier changes of this row not logged)");
    EXPECT_EQ(lines, want);
    fs::remove_all(dir);
}

TEST(LogFileTest, FullLogMovesAsideAndStartsAgain) {
    const fs::path dir = fs::temp_directory_path() / ("rig_logcap_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    LogFile log;
    ASSERT_TRUE(log.Open(dir));
    const std::string entry(200, 'x');
    // Each entry takes 219 bytes with its time stamp and line end: a little over one cap.
    const int entries = static_cast<int>(LogFile::kMaxBytes / 219) + 50;
    for (int i = 0; i < entries; ++i)
        log.WriteLine(1, entry);
    const fs::path file = log.path();
    log.Close();
    fs::path old = file;
    old += ".old";
    ASSERT_TRUE(fs::exists(old));
    EXPECT_LE(fs::file_size(old), static_cast<uintmax_t>(LogFile::kMaxBytes));
    EXPECT_LT(fs::file_size(file), static_cast<uintmax_t>(LogFile::kMaxBytes / 10));
    const std::string rest = ReadAll(file);
    EXPECT_EQ(rest.rfind("(the log reached 1024 KiB; the earlier part is in " +
                             old.filename().string() + ")\r\n",
                         0),
              0u)
        << rest.substr(0, 120);
    // Nothing was lost on the way: every entry is in one of the two files.
    const std::string all = ReadAll(old) + rest;
    size_t count = 0;
    for (size_t at = all.find(entry); at != std::string::npos; at = all.find(entry, at + 1))
        ++count;
    EXPECT_EQ(count, static_cast<size_t>(entries));
    fs::remove_all(dir);
}

TEST(LogFileTest, DatedNameAppendAndThreshold) {
    EXPECT_EQ(LogFile::FileName(2026, 12, 11), "20261211log.log");
    const fs::path dir = fs::temp_directory_path() / ("rig_log_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int round = 0; round < 2; ++round) {
        LogFile log;
        log.Write(3, false, "not open\r\n");
        ASSERT_TRUE(log.Open(dir));
        log.Write(3, true, "Fw Update\r\n");
        log.Write(5, false, "above the threshold\r\n");
        log.Close();
    }
    ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    const fs::path file = fs::directory_iterator(dir)->path();
    std::FILE* f = std::fopen(file.c_str(), "rb");
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string text(buf, n);
    // "YYYY/MM/DD/HH:MM\t" then the entry, twice: the file is appended to, never truncated.
    EXPECT_EQ(text.size(), 2 * (17 + 11)) << text;
    EXPECT_EQ(text.substr(4, 1), "/");
    EXPECT_EQ(text.substr(16, 12), "\tFw Update\r\n");
    EXPECT_EQ(text.find("threshold"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace core
