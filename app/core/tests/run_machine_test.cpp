/*
 * Drives RunMachine through RunFixture with a scripted engine and the manual clock, and checks
 * what the run asks of the engine, which status rows and reasons it posts, what it publishes in
 * the remote-setting block and what End reports. Passes are made either one per simulated
 * millisecond or, in DeadlinePassTest, only at the time NextPassDueMs names. Plain TESTs cover the
 * text builders for game, link, capacity and run-end reasons without a machine. RemoteChangeTest
 * opens a RemoteSettingClient on the running block to send change requests, and the last tests
 * start CProcessOperation on its own thread with the real clock.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "run_fixture.h"

#include <cstdlib>

#include <ormcs_addon/addon_interface.h>
#include <algorithm>

#include "core/game_failure_texts.h"
#include "core/link_capacity.h"
#include "core/link_failure_texts.h"
#include "platform/socket.h"

namespace core {
namespace {

using SerialTcpTest = RunFixture;

// For each case the scripted engine refuses every open, so the run keeps retrying; attempts are
// 2.5 s apart, so 10050 ms holds at least four. The baud rates alternate between the first and the
// second value: with BOUDRATE 0 the run tries 250000, then 1000000, then 250000 again; with 115200
// configured it tries 115200 and then 1000000.
TEST_F(SerialTcpTest, SerialOpenAttemptsAlternateBaudRates) {
    struct Case {
        int configured;
        int first, second;
    };
    for (const Case c : {Case{0, 250000, 1000000}, Case{115200, 115200, 1000000}}) {
        // Clearing opens per case leaves only the new run's attempts; StartRun replaces the
        // previous machine.
        engine_.opens.clear();
        engine_.openOk = false;
        StartRun(Serial(c.configured));
        RunFor(2500 * 4 + 50);
        ASSERT_GE(engine_.opens.size(), 4u);
        EXPECT_EQ(engine_.opens[0].BOUDRATE, c.first);
        EXPECT_EQ(engine_.opens[1].BOUDRATE, c.second);
        EXPECT_EQ(engine_.opens[2].BOUDRATE, c.first);
        EXPECT_EQ(engine_.opens[3].BOUDRATE, c.second);
    }
}

TEST_F(SerialTcpTest, TcpWithWrongAddressRetriesEveryTwoSeconds) {
    engine_.openOk = false;
    StartRun(Tcp(false));
    // The first open is due 2000 ms after the start, so RunFor(1999), with passes at 0 to 1998 ms,
    // sees none.
    RunFor(1999);
    EXPECT_TRUE(engine_.opens.empty()) << "the first attempt waits 2 s";
    // The run now reaches 11999 ms, which holds attempts at 2000, 4000, 6000, 8000 and 10000 ms:
    // five opens, each with one started and one failed row.
    RunFor(10000);
    EXPECT_EQ(engine_.opens.size(), 5u);
    EXPECT_EQ(engine_.opens[0].TCP_IP, 0x7F000001u);
    EXPECT_EQ(CountStep(kStepPortOpen, kStateStarted), 5);
    EXPECT_EQ(CountStep(kStepPortOpen, kStateFailed), 5);
    EXPECT_GE(CountMain(kMainPreparing), 5) << "state 1 runs again after every failure";
    // Tcp(false) sets TCP_AUTO_SEARCH to 0, so no search is ever requested.
    EXPECT_EQ(engine_.searchRequests, 0);
}

TEST_F(SerialTcpTest, FailedOpensAndSilentBoardsSayWhatWasTried) {
    engine_.openOk = false;
    ComSetting tcp = Tcp(false);
    StartRun(tcp);
    // 4100 ms covers the attempts at 2000 and 4000 ms, hence two failure reasons; rfind with
    // position 0 returning 0 checks only that the reason starts with the prefix, leaving the hint
    // in parentheses free.
    RunFor(4100);
    const std::string target = AddressText(0x7F000001u, tcp.TCP_PORT);
    const std::vector<std::string> opens = StepReasons(kStepPortOpen, kStateFailed);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].rfind("no connection to " + target + " (", 0), 0u) << opens[0];
    EXPECT_EQ(opens[1], opens[0]) << "a retry that fails the same way says the same";
    // A vector of two empty strings: both started rows carry no reason.
    EXPECT_EQ(StepReasons(kStepPortOpen, kStateStarted), std::vector<std::string>(2))
        << "a start has no reason";

    // With the engine's OS error the row shows that instead of the guess.
    engine_ = ScriptedEngine{};
    // A fresh ScriptedEngine resets every script and counter; the next StartRun builds a new
    // machine on it.
    engine_.openOk = false;
    engine_.openError = "127.0.0.1:4001: Connection refused (nothing listens on that port)";
    StartRun(tcp);
    // 2100 ms holds the single attempt at 2000 ms.
    RunFor(2100);
    const std::vector<std::string> refused = StepReasons(kStepPortOpen, kStateFailed);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), "no connection to " + engine_.openError);

    // Here the open succeeds but no alive request is answered, so the failure moves to the connect
    // row, with the TCP target in its text.
    engine_ = ScriptedEngine{};
    engine_.ackAlive = false;
    StartRun(tcp);
    RunFor(3000);
    const std::vector<std::string> silent = StepReasons(kStepConnect, kStateFailed);
    ASSERT_FALSE(silent.empty());
    EXPECT_EQ(silent.back(), "no answer from a controller at " + target);
}

TEST_F(SerialTcpTest, LongSearchesSayWhatTheyTryEveryFewSeconds) {
    // A network search nobody answers: the row says whom it asks, and every 5 s how long.
    StartRun(Tcp(true));
    // With auto search on and no boards scripted, the search row repeats its text. std::unique
    // drops consecutive repeats, leaving one entry per change, and 11000 ms holds the changes at 5
    // s and at 10 s.
    RunFor(11000);
    std::vector<std::string> said = StepReasons(kStepPortOpen, kStateSearching);
    said.erase(std::unique(said.begin(), said.end()), said.end());
    const std::string asking = "asking 127.255.255.255:60177 for controllers";
    EXPECT_EQ(said, (std::vector<std::string>{asking, asking + ", none answered in 5 s",
                                              asking + ", none answered in 10 s"}));

    // A serial search names each device that stayed silent as it moves on.
    ::setenv("ORMCS_SERIAL_PORTS", "/dev/rig_none_a,/dev/rig_none_b", 1);
    // The device list in ORMCS_SERIAL_PORTS is what the reasons name; PORT 0 asks for a search
    // over it, and the silent device reported is its second entry.
    engine_ = ScriptedEngine{};
    engine_.ackAlive = false;
    engine_.serialPort = 2;
    ComSetting search = Serial();
    search.PORT = 0;
    StartRun(search);
    RunFor(4000);
    const std::vector<std::string> silent = StepReasons(kStepConnect, kStateFailed);
    ::unsetenv("ORMCS_SERIAL_PORTS");
    // The variable was cleared before the asserts, so a failing assert does not leave it set for
    // later tests.
    ASSERT_FALSE(silent.empty());
    EXPECT_EQ(silent.back(),
              "no answer from a controller on /dev/rig_none_b; trying the next serial device");
}

TEST_F(SerialTcpTest, AddonThatCannotStartSaysWhyOnceNotPerRetry) {
    // Another program holds the game's UDP port, so the addon fails to start on every try.
    platform::Socket holder = platform::Socket::Udp();
    // Binding to port 0 lets the system pick a free port, which the game's setting then names as
    // GAME_PORT; with initResult 0 the addon fails on every try.
    ASSERT_TRUE(holder.Bind(platform::kAnyAddress, 0));
    tagSETTING_DATA s = GameSetting();
    s.game.GAME_PORT = holder.LocalPort();
    SetGameSetting(s);
    addon_->initResult = 0;
    GameProcess game(gameName_);
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 5000));
    RunFor(5000);
    // 5000 ms in the game search give at least four tries one second apart, yet the failed and the
    // started rows are each posted once.
    EXPECT_GE(addon_->initCalls, 4) << "tried again every second";
    EXPECT_EQ(StepReasons(kStepInitAddon, kStateFailed),
              std::vector<std::string>{"another program uses UDP port " +
                                       std::to_string(holder.LocalPort()) +
                                       ": close it or use telemetry forwarding"})
        << "one failure posted for all the tries";
    EXPECT_EQ(CountStep(kStepInitAddon, kStateStarted), 1);

    // The port is free again: the next try starts the addon and the rows say so.
    holder = platform::Socket();
    // Replacing holder with an empty Socket is what frees the port here; with initResult 1 the
    // next try succeeds and the init row turns ok exactly once.
    addon_->initResult = 1;
    ASSERT_TRUE(RunUntilState(kRunSending, 1500));
    EXPECT_EQ(CountStep(kStepInitAddon, kStateOk), 1);
}

TEST_F(SerialTcpTest, UnknownActuatorTypeIsTheDataSendReason) {
    GameProcess game(gameName_);
    engine_.sendResult = 2;  // the engine computes no frame without a layout
    // OM 7 lies outside 1-5, so the data-send failure names the actuator type.
    actuatorType_ = 7;
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunTickRetry, 8000));
    const std::vector<std::string> said = StepReasons(kStepDataSend, kStateFailed);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(),
              "actuator type OM=7 is not one of 1-5 (ACTUATOR_SETTING in Setting.ini)");
}

// AddonInitFailure checks GAME_PORT only when the addon's use flags include ORMCS_USE_GAME_PORT: 0
// and 70000 both fall outside 1-65535, while an addon without the flag gets the plain text
// whatever the port. ActuatorTypeFailure returns an empty string for OM 1 to 5 and a reason for 0,
// 6 and -1.
TEST(GameFailureTextsTest, AddonAndActuatorReasons) {
    GameSetting game{};
    const struct {
        int uses, port;
        std::string text;
    } addon[] = {
        {ORMCS_USE_GAME_PORT, 0,
         "the Run Game addon has no usable UDP port: GAME_PORT=0 is not one of 1-65535"},
        {ORMCS_USE_GAME_PORT, 70000,
         "the Run Game addon has no usable UDP port: GAME_PORT=70000 is not one of 1-65535"},
        {0, 0, "the Run Game addon did not start"},
    };
    for (const auto& t : addon) {
        game.GAME_PORT = t.port;
        EXPECT_EQ(AddonInitFailure(t.uses, game, "Run Game"), t.text);
    }
    for (int om : {0, 6, -1})
        EXPECT_EQ(ActuatorTypeFailure(om),
                  "actuator type OM=" + std::to_string(om) +
                      " is not one of 1-5 (ACTUATOR_SETTING in Setting.ini)");
    for (int om = 1; om <= 5; ++om)
        EXPECT_EQ(ActuatorTypeFailure(om), "");
}

// PortOpenFailure reads serial device names from ORMCS_SERIAL_PORTS. PORT counts from 1 into that
// list: 2 is /dev/rig_none_b, 5 is past its two entries, and 0 means every entry, as a search
// does.
TEST(LinkFailureTextsTest, NameTheTargetAndTheUsualFix) {
    ::setenv("ORMCS_SERIAL_PORTS", "/dev/rig_none_a,/dev/rig_none_b", 1);
    const char* const hint =
        " (is the controller plugged in and powered, and may this user open it: usually the "
        "dialout group)";
    ComSetting c{};
    c.TYPE = kComTypeSerial;
    c.BOUDRATE = 250000;
    const struct {
        int port;
        std::string text;
    } serial[] = {
        {0, std::string("none of /dev/rig_none_a, /dev/rig_none_b opened") + hint},
        {2, std::string("/dev/rig_none_b did not open") + hint},
        {5,
         "serial port 5 does not exist: this machine has 2 serial device(s) (/dev/rig_none_a, "
         "/dev/rig_none_b)"},
    };
    for (const auto& t : serial) {
        c.PORT = t.port;
        EXPECT_EQ(PortOpenFailure(c), t.text);
    }
    c.PORT = 2;
    EXPECT_EQ(NoBoardAnswer(c), "no answer from a controller on /dev/rig_none_b");
    ::setenv("ORMCS_SERIAL_PORTS", " ", 1);
    // A list holding only a space yields no device at all, and the text names the device kinds
    // looked for.
    c.PORT = 0;
    EXPECT_EQ(PortOpenFailure(c),
              "no serial device found (ttyACM*, ttyUSB* or a ttyS* with a UART)");
    ::unsetenv("ORMCS_SERIAL_PORTS");

    c.TYPE = kComTypeTcp;
    c.TCP_IP = 0xC0A80A02u;
    c.TCP_PORT = 70000;
    EXPECT_EQ(PortOpenFailure(c), "TCP port 70000 is not a port number (1-65535)");
    c.TCP_PORT = 4001;
    EXPECT_EQ(PortOpenFailure(c),
              "no connection to 192.168.10.2:4001 (is the controller on and reachable, and is the "
              "address right?)");
    ComSetting bus{};
    bus.TYPE = kComTypeEtherCat;
    EXPECT_EQ(FieldBusOpenFailure(bus),
              "the EtherCAT driver did not open the bus: no network adapter is set (choose one in "
              "the communication settings)");
    // Seven characters copy the terminator too; the empty name before gave the text asking for an
    // adapter.
    std::copy_n(u"enp3s0", 7, bus.ECAT_DEVICE_NAME);
    EXPECT_EQ(
        FieldBusOpenFailure(bus),
        "the EtherCAT driver did not open the bus on adapter \"enp3s0\": the adapter does not "
        "exist or is down, the program may not send raw Ethernet frames (it needs CAP_NET_RAW "
        "or root), or no slave answered");
    bus.TYPE = kComTypeMotionnet;
    bus.MNET_LINE_NO = 2;
    EXPECT_EQ(FieldBusOpenFailure(bus),
              "the Motionnet driver did not open the bus on line 2: the Motionnet board is missing "
              "or not set up, or another program uses it");
    EXPECT_EQ(LinkBroke(c),
              "lost the connection to the controller at 192.168.10.2:4001: it was closed, or the "
              "controller took no data for 0.5 s; reconnecting");
    c.TYPE = kComTypeSerial;
    // For a serial link the device passed in is named instead of an address.
    EXPECT_EQ(LinkBroke(c, "/dev/ttyUSB0"),
              "lost the link to the controller on /dev/ttyUSB0: the port refused the request or "
              "did not take it in time; reconnecting");
    c.TYPE = kComTypeTcp;

    // The engine's reason replaces the guess; a search says that no device opened.
    const struct {
        int type, port;
        std::string osError, text;
    } engineSaid[] = {
        {kComTypeSerial, 1, "/dev/a: Permission denied (x)", "/dev/a: Permission denied (x)"},
        {kComTypeSerial, 0, "/dev/a: busy; /dev/b: gone",
         "no serial device opened: /dev/a: busy; /dev/b: gone"},
        {kComTypeTcp, 4001, "1.2.3.4:4001: Connection refused",
         "no connection to 1.2.3.4:4001: Connection refused"},
    };
    // PORT and TCP_PORT both take the case's port, so each case reads the field its TYPE uses. An
    // engine reason replaces the guessed hint: on serial port 1 it stands alone, a serial search
    // (PORT 0) prefixes "no serial device opened", and TCP prefixes "no connection to".
    for (const auto& t : engineSaid) {
        c.TYPE = t.type;
        c.PORT = t.port;
        c.TCP_PORT = t.port;
        EXPECT_EQ(PortOpenFailure(c, t.osError), t.text);
    }
}

TEST_F(SerialTcpTest, SearchFindsThreeBoardsAndOnlyTheThirdAnswers) {
    for (uint32_t i = 0; i < 3; ++i) {
        BoardSearchEntry e{};
        e.ipv4 = 0x7F000010 + i;
        e.tcpPort = 6000 + static_cast<int>(i);
        engine_.boards.push_back(e);
    }
    engine_.boardAnswers = {false, false, true};
    StartRun(Tcp(true));
    ASSERT_TRUE(RunUntilState(kRunVersionRequest, 20000));
    ASSERT_EQ(engine_.opens.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine_.opens[i].TCP_IP, 0x7F000010u + i);
        EXPECT_EQ(engine_.opens[i].TCP_PORT, 6000 + i);
    }
    EXPECT_EQ(engine_.searchRequests, 1) << "the third board is used without a new search";
    EXPECT_EQ(engine_.aliveRequests, 4 + 4 + 1);
    EXPECT_EQ(CountStep(kStepConnect, kStateFailed), 2);
    EXPECT_EQ(CountStep(kStepConnect, kStateOk), 1);
    EXPECT_EQ(engine_.udpDeletes, 1);
}

TEST_F(SerialTcpTest, BoardWithoutVersionIsUsedAsZeroZeroZero) {
    // With answerVersion false the run asks five times, then goes on to the game search with
    // version "000" and valid 0.
    engine_.answerVersion = false;
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunVersionRequest, 5000));
    const int before = engine_.versionRequests;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 1000));
    EXPECT_EQ(engine_.versionRequests - before, 5);
    EXPECT_EQ(CountStep(kStepVersion, VersionState('0', '0', '0')), 1);
    EXPECT_EQ(machine_->boardInfo().valid, 0);
    EXPECT_EQ(std::string(machine_->boardInfo().version, 3), "000");

    // A board that reported its version, then a reconnect to one that does not: the stale
    // version is not kept as valid.
    engine_.answerVersion = true;
    // Dropping alive replies sends the run back to kRunPrepare; restoring them reconnects, and
    // this time the version answer sets valid to 1.
    engine_.ackAlive = false;
    ASSERT_TRUE(RunUntilState(kRunPrepare, 3000));
    engine_.ackAlive = true;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 5000));
    EXPECT_EQ(machine_->boardInfo().valid, 1);
    // The second reconnect meets a board that gives no version: valid falls back to 0 and the
    // version to "000" rather than keeping the previous board's.
    engine_.answerVersion = false;
    engine_.ackAlive = false;
    ASSERT_TRUE(RunUntilState(kRunPrepare, 3000));
    engine_.ackAlive = true;
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000));
    EXPECT_EQ(machine_->boardInfo().valid, 0);
    EXPECT_EQ(std::string(machine_->boardInfo().version, 3), "000");
}

TEST_F(SerialTcpTest, DebugModeRunsWithoutAlivereplies) {
    // With the debug flag the run reaches the game search although no alive request is answered.
    engine_.ackAlive = false;
    MainFlags flags;
    flags.debug = 1;
    StartRun(Serial(), flags);
    EXPECT_TRUE(RunUntilState(kRunGameSearch, 5000));
}

TEST_F(SerialTcpTest, GameFoundSendsAndGameQuitResumesSearch) {
    // Without a game the run stays searching, posting a failed search row about once a second, and
    // holds the actuators centred through default-position calls.
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 5000));
    RunFor(3000);
    EXPECT_EQ(engine_.sends, 0);
    EXPECT_GE(CountStep(kStepSearch, kStateFailed), 2) << "still searching";
    EXPECT_GT(engine_.defPos, 0) << "actuators held at centre while waiting";

    // The game search runs once a second, so 1100 ms is enough to find the new process; 1000 ms of
    // sending then gives at least 90 sends, with one addon init and a setState only on the first
    // tick.
    auto game = std::make_unique<GameProcess>(gameName_);
    ASSERT_TRUE(RunUntilState(kRunSending, 1100));
    RunFor(1000);
    EXPECT_GE(engine_.sends, 90);
    EXPECT_EQ(addon_->initCalls, 1);
    EXPECT_EQ(CountMain(kMainGameRunning), 1) << "posted once per found game";
    EXPECT_EQ(engine_.setStates, 1) << "settings applied on the first tick only";
    RemoteSettingFrame f{};
    ASSERT_TRUE(remote_->ReadCurrent(f));
    EXPECT_EQ(std::u16string(platform::FixedView(f.payload.gameKey)), key_);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 2);
    EXPECT_EQ(f.payload.slipAngle, 0.5);

    // The game quits: ten failed ticks, presence check, FinalizeDLL, payload cleared.
    game->Kill();
    addon_->dataResult = 0;
    // 200 ms is enough for the failed ticks, the presence check and FinalizeDLL, after which the
    // block's game key and gear are zero.
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 200));
    EXPECT_EQ(addon_->finalizeCalls, 1);
    ASSERT_TRUE(remote_->ReadCurrent(f));
    EXPECT_EQ(f.payload.gameKey[0], 0);
    EXPECT_EQ(f.payload.vehicleStatus.gear, 0);

    // A new start of the game is picked up.
    addon_->dataResult = 1;
    // A new process under the same name is found within 2500 ms, and the addon is initialised a
    // second time.
    game = std::make_unique<GameProcess>(gameName_);
    ASSERT_TRUE(RunUntilState(kRunSending, 2500));
    EXPECT_EQ(addon_->initCalls, 2);
}

// "Data read: NG" names its cause: the addon's own reason when it gives one, else the usual one.
TEST_F(SerialTcpTest, DataReadFailureNamesItsCause) {
    // The first 200 ms fail with the addon's own text, the next 200 ms with an empty one, so the
    // first reason is the addon's and the last is the default text; dataResult is restored before
    // the reasons are read.
    GameProcess game(gameName_);
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    addon_->dataFailure = "the plug-in's block is cut short";
    addon_->dataResult = 0;
    RunFor(200);
    addon_->dataFailure = "";
    RunFor(200);
    addon_->dataResult = 1;
    const std::vector<std::string> reasons = StepReasons(kStepDataRead, kStateFailed);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front(), "the plug-in's block is cut short");
    EXPECT_EQ(reasons.back(),
              "no sample from the game in this tick (is it on track, with its telemetry output "
              "on?)");
}

// The step's write comes right after the sample: the tick's status rows, its vehicle message and
// the publication follow it, in the rows' order.
TEST_F(SerialTcpTest, TheTicksStatusFollowsTheWrite) {
    GameProcess game(gameName_);
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    std::vector<platform::Message> atSend;
    // The hook drains the queue at the first send only, capturing everything posted before that
    // write; the loop's clock bound of 200000 ms ends it if no send comes.
    engine_.onSend = [&] {
        if (atSend.empty())
            atSend = queue_.Drain();
    };
    // The first tick: settings applied, vehicle announced.
    while (engine_.sends == 0 && clock_.NowMs() < 200000) {
        machine_->Pass();
        clock_.Advance(1);
    }
    ASSERT_EQ(engine_.sends, 1);
    EXPECT_EQ(engine_.setStates, 1) << "the settings reach the engine before the step";
    // Nothing on rows from kStepDataRead on, and no vehicle message, may come before the write.
    for (const auto& m : atSend) {
        const bool tickRow =
            m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) >= kStepDataRead;
        EXPECT_FALSE(tickRow || m.msg == WM_RIG_VEHICLE) << "posted before the write: " << m.msg;
    }
    // What was posted after the write is reduced to vehicle messages and tick rows, then compared
    // in order: data read, vehicle, motion set, data send.
    std::vector<std::pair<uint32_t, int>> after;
    for (const auto& m : queue_.Drain()) {
        if (m.msg == WM_RIG_VEHICLE)
            after.emplace_back(m.msg, 0);
        else if (m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) >= kStepDataRead)
            after.emplace_back(m.msg, StatusReasons::Row(m.wparam));
    }
    const std::vector<std::pair<uint32_t, int>> order = {{WM_RIG_STEP_STATE, kStepDataRead},
                                                         {WM_RIG_VEHICLE, 0},
                                                         {WM_RIG_STEP_STATE, kStepMotionSet},
                                                         {WM_RIG_STEP_STATE, kStepDataSend}};
    EXPECT_EQ(after, order);
    RemoteSettingFrame f{};
    ASSERT_TRUE(remote_->ReadCurrent(f));
    EXPECT_EQ(f.payload.slipAngle, 0.5) << "published after the step";
}

TEST_F(SerialTcpTest, GameWithoutDataSendsHomeEveryFiveSeconds) {
    // The game keeps running while the addon gives no data, so the addon is not finalised. Home
    // positions go out about every 5 s, four in 20000 ms, and the range of 3 to 5 allows for where
    // the first one lands.
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(200);
    addon_->dataResult = 0;
    const int before = engine_.defPos;
    RunFor(20000);
    EXPECT_EQ(addon_->finalizeCalls, 0);
    EXPECT_GE(engine_.defPos - before, 3);
    EXPECT_LE(engine_.defPos - before, 5);
}

TEST_F(SerialTcpTest, BoardThatStopsAnsweringWhileSendingReconnects) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(500);
    // After 500 ms of sending, silence from the board sends the run back to kRunPrepare within
    // 2000 ms: the addon is finalised once, one connect failure is posted and the block's game key
    // is cleared. Restoring replies reconnects, and the game, still running, is found again.
    engine_.ackAlive = false;
    ASSERT_TRUE(RunUntilState(kRunPrepare, 2000));
    EXPECT_EQ(addon_->finalizeCalls, 1);
    EXPECT_EQ(CountStep(kStepConnect, kStateFailed), 1);
    RemoteSettingFrame f{};
    ASSERT_TRUE(remote_->ReadCurrent(f));
    EXPECT_EQ(f.payload.gameKey[0], 0);
    engine_.ackAlive = true;
    EXPECT_TRUE(RunUntilState(kRunSending, 8000)) << "reconnects and finds the game again";
}

// The link breaks while a game is served (the board reset the connection, or stopped taking
// data): the next board check cannot even send its request. The connect row says so, the game
// is let go as for a silent board, and the run reconnects.
TEST_F(SerialTcpTest, LinkThatNoLongerTakesRequestsIsReportedAndReconnected) {
    GameProcess game(gameName_);
    StartRun(Tcp(false));
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(500);
    // The opens made so far are noted, so the reconnect can be checked as exactly one more.
    const int opens = static_cast<int>(engine_.opens.size());
    // The next board check, due within a second, cannot send its request; its connect reason is
    // LinkBroke for the same TCP setting.
    engine_.linkTakesRequests = false;
    ASSERT_TRUE(RunUntilState(kRunPrepare, 1100)) << "found by the next board check";
    EXPECT_EQ(addon_->finalizeCalls, 1);
    EXPECT_EQ(StepReasons(kStepConnect, kStateFailed),
              std::vector<std::string>{LinkBroke(Tcp(false))});
    engine_.linkTakesRequests = true;
    EXPECT_TRUE(RunUntilState(kRunSending, 8000)) << "reconnects and finds the game again";
    EXPECT_EQ(static_cast<int>(engine_.opens.size()), opens + 1);
}

TEST_F(SerialTcpTest, MotionDisabledStopsSendingButKeepsTheLink) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    // Clearing motionEnabled_ through the environment's pointer stops sends within 50 ms, while
    // alive checks go on, at least two in 3000 ms.
    motionEnabled_ = 0;
    RunFor(50);
    EXPECT_EQ(machine_->state(), 18);
    const int sends = engine_.sends;
    const int alive = engine_.aliveRequests;
    RunFor(3000);
    EXPECT_EQ(engine_.sends, sends);
    EXPECT_GE(engine_.aliveRequests - alive, 2) << "the board is still checked every second";
    // Enabling motion again searches and initialises the addon a second time, without a
    // FinalizeDLL in between.
    motionEnabled_ = 1;
    ASSERT_TRUE(RunUntilState(kRunSending, 2500));
    EXPECT_EQ(addon_->initCalls, 2) << "searched and initialised again";
    EXPECT_EQ(addon_->finalizeCalls, 0);
}

TEST_F(SerialTcpTest, VehicleChangeAppliesMatchingUserMotion) {
    // A user motion keyed to this game and to vehicle "gt3", with speed 77, is loaded. With
    // useUserMotion the run applies it when the addon reports that vehicle; otherwise the game's
    // own setting applies, speed 100 here.
    tagUSER_MOTION_DATA um{};
    platform::CopyToFixed(um.vehicle.gameKey, key_);
    platform::CopyToFixed(um.vehicle.vehicleName, u"gt3");
    um.body.BODY_AMSD_SPEED = 77;
    store_.motions = {um};
    ASSERT_TRUE(registry_.LoadUserMotions());
    GameProcess game(gameName_);
    MainFlags flags;
    flags.useUserMotion = 1;
    StartRun(Serial(), flags);
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(100);
    EXPECT_EQ(engine_.lastBody.BODY_AMSD_SPEED, 100) << "game settings without a vehicle";
    const int vehicleMessages = CountMsg(WM_RIG_VEHICLE);
    // The vehicle change is seen within 30 ms: one vehicle message, the engine's body speed
    // becomes 77, and the registry and the published block show gt3 and user motion 0.
    std::strcpy(addon_->vehicle, "gt3");
    RunFor(30);
    EXPECT_EQ(engine_.lastBody.BODY_AMSD_SPEED, 77);
    EXPECT_EQ(CountMsg(WM_RIG_VEHICLE), vehicleMessages + 1);
    VehicleInfo v{};
    ASSERT_TRUE(registry_.GetCurrentGame(v));
    EXPECT_EQ(std::u16string(platform::FixedView(v.vehicleName)), u"gt3");
    RemoteSettingFrame f{};
    ASSERT_TRUE(remote_->ReadCurrent(f));
    EXPECT_EQ(f.payload.userMotionIndex, 0);
    EXPECT_EQ(f.payload.body.BODY_AMSD_SPEED, 77);

    // "other" has no user motion, so the game's speed of 100 comes back.
    std::strcpy(addon_->vehicle, "other");
    RunFor(30);
    EXPECT_EQ(engine_.lastBody.BODY_AMSD_SPEED, 100) << "no user motion: the game's settings";

    // A name that fills all 64 characters without a terminator is one vehicle change, not one
    // per tick (it is kept cut to 63 characters).
    const int before = CountMsg(WM_RIG_VEHICLE);
    const int setStates = engine_.setStates;
    // memset fills every byte with 'v', leaving no terminator; over 100 ms only one vehicle
    // message and one setState follow, and the stored name is 63 characters long.
    std::memset(addon_->vehicle, 'v', sizeof addon_->vehicle);
    RunFor(100);
    EXPECT_EQ(CountMsg(WM_RIG_VEHICLE), before + 1);
    EXPECT_EQ(engine_.setStates, setStates + 1);
    ASSERT_TRUE(registry_.GetCurrentGame(v));
    EXPECT_EQ(platform::FixedView(v.vehicleName).size(), 63u);
}

// For each password the running time crosses the driving time of 600 s. Going from 0 to 600 and on
// to 700 is one crossing, so with a password escape is pressed once and without one never. Falling
// to 10 and rising to 600 again is a second crossing, two presses with a password. End closes each
// run before the next StartRun, and the GameProcess dies at the end of each iteration.
TEST_F(SerialTcpTest, DrivingTimeLatchPressesEscapeOncePerCrossing) {
    for (const char16_t* pw : {u"secret", u""}) {
        tagSETTING_DATA s = GameSetting();
        s.game.GAME_D_TIME = 600;
        platform::CopyToFixed(s.game.GAME_PW, pw);
        SetGameSetting(s);
        escape_.presses = 0;
        addon_->runningTime = 0.0;
        GameProcess game(gameName_);
        StartRun(Serial());
        ASSERT_TRUE(RunUntilState(kRunSending, 8000));
        RunFor(50);
        addon_->runningTime = 600.0;
        RunFor(100);
        addon_->runningTime = 700.0;
        RunFor(100);
        const int expectFirst = pw[0] ? 1 : 0;
        EXPECT_EQ(escape_.presses, expectFirst);
        addon_->runningTime = 10.0;
        RunFor(50);
        addon_->runningTime = 600.0;
        RunFor(50);
        EXPECT_EQ(escape_.presses, 2 * expectFirst);
        machine_->End();
    }
}

// The run is stopped within 100 ms, as soon as it collects search replies; End has to delete the
// search's UDP client once and close at least once.
TEST_F(SerialTcpTest, StopDuringTcpSearchDeletesTheSearchClient) {
    StartRun(Tcp(true));
    ASSERT_TRUE(RunUntilState(kRunTcpSearchCollect, 100));
    machine_->End();
    EXPECT_EQ(engine_.udpDeletes, 1);
    EXPECT_GE(engine_.closes, 1);
}

// Each case stops the run at a different point and checks End's summary. The link counts as open
// after a successful open and as answered after an alive reply. It counts as centred only when the
// board answered and the default-position call returned 0; with -1 the summary says centring
// failed. The addon is finalised only in the case that drives a game, and no case removes the
// block.
TEST_F(SerialTcpTest, EndSaysWhatItDidToTheRig) {
    struct Case {
        const char* what;
        bool openOk;
        bool ackAlive;
        bool game;
        int defPosResult;
        int untilState;
        bool linkOpen, answered, centred, centringFailed, addonFinalised;
    };
    const Case cases[] = {
        {"the port never opened", false, true, false, 0, kRunSerialOpen, false, false, false, false,
         false},
        {"open, but the board never answered", true, false, false, 0, kRunAliveReply, true, false,
         false, false, false},
        {"waiting for a game", true, true, false, 0, kRunGameSearch, true, true, true, false,
         false},
        {"driving a game", true, true, true, 0, kRunSending, true, true, true, false, true},
        {"the engine refused to centre", true, true, false, -1, kRunGameSearch, true, true, false,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_ = ScriptedEngine{};
        engine_.openOk = c.openOk;
        engine_.ackAlive = c.ackAlive;
        engine_.defPosResult = c.defPosResult;
        std::unique_ptr<GameProcess> game;
        if (c.game)
            game = std::make_unique<GameProcess>(gameName_);
        StartRun(Serial());
        ASSERT_TRUE(RunUntilState(c.untilState, 8000));
        // 100 ms more lets the run sit in the reached state before End.
        RunFor(100);
        const RunEndSummary end = machine_->End();
        EXPECT_TRUE(end.ran);
        EXPECT_EQ(end.linkOpen, c.linkOpen);
        EXPECT_EQ(end.boardAnswered, c.answered);
        EXPECT_EQ(end.centred, c.centred);
        EXPECT_EQ(end.centringFailed, c.centringFailed);
        EXPECT_EQ(end.addonFinalised, c.addonFinalised);
        EXPECT_EQ(end.parkedAxes, 0u) << "no park positions: nothing parked";
        EXPECT_FALSE(end.blockRemoved) << "the block belongs to the process operation";
    }
}

// With a park position the run ends there, and the exit line says so instead of "centred".
TEST_F(SerialTcpTest, EndNamesTheAxesItLeftAtTheirParkPositions) {
    // park_ counts from 0, so index 1 is axis 2 and sets bit 1 of parkedAxes, 0b10; the summary
    // still counts as centred for the other axes.
    park_[1] = 600;  // axis 2; axis 1 has none
    engine_.hasLayout = true;
    engine_.layout = layout_;
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000));
    const RunEndSummary end = machine_->End();
    EXPECT_TRUE(end.centred);
    EXPECT_EQ(end.parkedAxes, 0b10u);
    EXPECT_EQ(DescribeRunEnd(end),
              "actuators parked (axis 2 at its park position, the others centred), link closed, "
              "no remote-setting block to remove");
}

// The cases build on one another, and each added flag changes the actuator phrase: no run, no open
// link, no answer, centring refused, then centred with the addon released. parkedAxes holds bit n
// for axis n + 1: 0b10011 sets bits 0, 1 and 4, that is axes 1, 2 and 5, and 0xFF sets all eight,
// which is said as every axis.
TEST(RunEndSummaryTest, TheStopLineSaysWhatWasDone) {
    RunEndSummary none;
    EXPECT_EQ(DescribeRunEnd(none),
              "no run was going (actuators not moved, nothing to close), no remote-setting block "
              "to remove");
    RunEndSummary noLink;
    noLink.ran = true;
    noLink.blockRemoved = true;
    EXPECT_EQ(DescribeRunEnd(noLink),
              "actuators not moved (no link was open), remote-setting block removed");
    RunEndSummary silent = noLink;
    silent.linkOpen = true;
    EXPECT_EQ(DescribeRunEnd(silent),
              "actuators not moved (the board had not answered), link closed, remote-setting "
              "block removed");
    RunEndSummary refused = silent;
    refused.boardAnswered = true;
    refused.centringFailed = true;
    EXPECT_EQ(DescribeRunEnd(refused),
              "actuators not moved (the link refused the return to centre), link closed, "
              "remote-setting block removed");
    RunEndSummary full = silent;
    full.boardAnswered = true;
    full.centred = true;
    full.addonFinalised = true;
    EXPECT_EQ(DescribeRunEnd(full),
              "actuators centred, link closed, game addon released, remote-setting block removed");
    // Where the rest left the axes with a park position.
    const struct {
        std::uint32_t parked;
        const char* text;
    } parks[] = {
        {0b1u, "actuators parked (axis 1 at its park position, the others centred)"},
        {0b10011u,
         "actuators parked (axes 1, 2 and 5 at their park positions, the others centred)"},
        {0xFFu, "actuators parked (every axis at its park position)"},
    };
    for (const auto& p : parks) {
        RunEndSummary parked = full;
        parked.parkedAxes = p.parked;
        EXPECT_EQ(DescribeRunEnd(parked), std::string(p.text) +
                                              ", link closed, game addon released, "
                                              "remote-setting block removed");
    }
}

TEST_F(SerialTcpTest, InternalOutputFollowsItsInterval) {
    ComSetting com = Serial();
    // INTERNALOUT_USE turns on the internal output on INTERNALOUT_PORT, sent every
    // INTERNALOUT_INTERVAL ms counted from the run's start.
    com.INTERNALOUT_USE = 1;
    com.INTERNALOUT_INTERVAL = 5;
    com.INTERNALOUT_PORT = 56780;
    StartRun(com);
    RunFor(1000);
    // Passes 1 ms apart from the run's start: a send at 5, 10, ..., 995 ms.
    EXPECT_EQ(engine_.internalSends, 199);
}

// What the run asked of the engine so far, and its state: each change of one of these is a
// decision, recorded per kind with the time it was taken.
constexpr int kDecisionKinds = 7;
using Decisions = std::array<int, kDecisionKinds>;
using Timeline = std::array<std::vector<std::pair<uint64_t, int>>, kDecisionKinds>;

// Records, per kind, the times at which the run's state or one of six engine counters changed, so
// a run driven only at NextPassDueMs can be compared with one driven every millisecond.
class DeadlinePassTest : public RunFixture {
  protected:
    // The order matches kDecisionKinds: index 0 is the state, index 5 the send count.
    Decisions Now() const {
        return {machine_->state(),     static_cast<int>(engine_.opens.size()),
                engine_.aliveRequests, engine_.versionRequests,
                engine_.defPos,        engine_.sends,
                engine_.internalSends};
    }
    /// Runs `ms` milliseconds of the run with `com`, passes either every millisecond or only
    /// when the machine asks for one; returns each decision with its time from the start, and
    /// counts the passes.
    Timeline Run(const ComSetting& com, bool deadlines, int ms, int* passes) {
        StartRun(com);
        const uint64_t start = clock_.NowMs();
        Timeline out;
        Decisions last = Now();
        *passes = 0;
        // A change is stamped with the time of the pass that caused it. The clock then jumps to
        // the due time, which may not lie in the past, or moves on by one millisecond.
        while (clock_.NowMs() - start < static_cast<uint64_t>(ms)) {
            machine_->Pass();
            ++*passes;
            const Decisions d = Now();
            for (int k = 0; k < kDecisionKinds; ++k) {
                if (d[k] != last[k])
                    out[k].emplace_back(clock_.NowMs() - start, d[k]);
            }
            last = d;
            const uint64_t due = deadlines ? machine_->NextPassDueMs() : clock_.NowMs() + 1;
            EXPECT_GE(due, clock_.NowMs());
            clock_.Set(std::max<uint64_t>(due, clock_.NowMs()));
        }
        // End runs here, so Run can be called again on a fresh engine.
        machine_->End();
        return out;
    }
};

// A GAME_SAMPLING of 7 ms and an internal output every 40 ms give ticks and timers that do not
// fall on whole seconds. Each ComSetting runs twice for 6000 ms on a fresh engine: once with a
// pass every millisecond (6000 passes) and once by deadline, which has to stay under 1500.
TEST_F(DeadlinePassTest, PassesAtTheDueTimeDecideNoLaterThanPassesEveryMillisecond) {
    GameProcess game(gameName_);
    tagSETTING_DATA s = GameSetting();
    s.game.GAME_SAMPLING = 7;
    SetGameSetting(s);
    ComSetting com = Serial();
    com.INTERNALOUT_USE = 1;
    com.INTERNALOUT_INTERVAL = 40;
    for (const ComSetting& c : {com, Tcp(false)}) {
        SCOPED_TRACE(c.TYPE);
        int everyMsPasses = 0;
        int deadlinePasses = 0;
        engine_ = ScriptedEngine{};
        const Timeline everyMs = Run(c, false, 6000, &everyMsPasses);
        engine_ = ScriptedEngine{};
        const Timeline byDeadline = Run(c, true, 6000, &deadlinePasses);
        // Of every kind the same decisions in the same order, none later; the deadline run
        // may get further in the same time.
        for (int k = 0; k < kDecisionKinds; ++k) {
            SCOPED_TRACE(k);
            // The deadline run may have more decisions, never fewer; for each decision both runs
            // share, the value matches and the time is no later.
            ASSERT_GE(byDeadline[k].size(), everyMs[k].size());
            for (size_t i = 0; i < everyMs[k].size(); ++i) {
                ASSERT_EQ(byDeadline[k][i].second, everyMs[k][i].second) << "decision " << i;
                EXPECT_LE(byDeadline[k][i].first, everyMs[k][i].first) << "decision " << i;
            }
        }
        // Kind 5 is the send count and kind 0 the state.
        EXPECT_GT(everyMs[5].size(), 300u) << "ticks at the game's sampling";
        EXPECT_GT(everyMs[0].size(), 10u) << "connects, searches, checks the board";
        // Ticks, replies and timers need far fewer passes than one every millisecond.
        EXPECT_LT(deadlinePasses * 4, everyMsPasses);
    }
}

// While waiting for a game the run needs a search, an alive request and its reply, about three
// wake-ups a second; 60 allows twice that over 10 s.
TEST_F(DeadlinePassTest, WaitingForAGameOrABoardWakesOnlyForItsTimers) {
    // No game runs: searches and alive checks once a second, nothing in between.
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000));
    int passes = 0;
    const uint64_t start = clock_.NowMs();
    while (clock_.NowMs() - start < 10000) {
        machine_->Pass();
        ++passes;
        clock_.Set(std::max(machine_->NextPassDueMs(), clock_.NowMs()));
    }
    EXPECT_LE(passes, 10 * 6) << "a search, an alive request and its reply per second";
    // A board that does not answer: open attempts every 2.5 s, replies polled for 100 ms each.
    engine_.ackAlive = false;
    // With every open failing, attempts are 2.5 s apart, four in 10 s, each allowed up to three
    // passes.
    engine_.openOk = false;
    StartRun(Serial());
    passes = 0;
    const uint64_t start2 = clock_.NowMs();
    while (clock_.NowMs() - start2 < 10000) {
        machine_->Pass();
        ++passes;
        clock_.Set(std::max(machine_->NextPassDueMs(), clock_.NowMs()));
    }
    EXPECT_LE(passes, 4 * 3) << "open, failure, back to waiting";
}

TEST_F(DeadlinePassTest, SearchAndAliveCheckShareOneWakeUpWhateverTheSearchTakes) {
    // A search (its return-to-rest frame included) takes 2 to 7 ms, a different time each
    // second. The alive check must still come in the search's wake-up, not a few milliseconds
    // later in one of its own, and stay a second apart.
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000));
    int searches = 0;
    // Each search's default-position call moves the clock on inside the pass, by 7 ms on odd
    // searches and 2 ms on even ones, so the search ends at a different time each second.
    engine_.onDefPos = [this, &searches] { clock_.Advance(++searches % 2 == 0 ? 2 : 7); };
    int wakeUps = 0;
    std::vector<uint64_t> aliveAt;
    int alive = engine_.aliveRequests;
    const uint64_t start = clock_.NowMs();
    // The request leaves after the search in the same wake-up: its timer counts from the
    // wake-up, so that is the time compared.
    uint64_t wokeAt = clock_.NowMs();
    while (clock_.NowMs() - start < 10000) {
        machine_->Pass();
        if (engine_.aliveRequests != alive) {
            alive = engine_.aliveRequests;
            aliveAt.push_back(wokeAt);
        }
        const uint64_t due = machine_->NextPassDueMs();
        // Only a due time in the future counts as a wake-up; wokeAt keeps when it began, because
        // the alive request's timer counts from there.
        if (due > clock_.NowMs()) {
            ++wakeUps;
            wokeAt = due;
        }
        clock_.Set(std::max(due, clock_.NowMs()));
    }
    engine_.onDefPos = nullptr;
    EXPECT_LE(wakeUps, 11) << "one wake-up a second for the search and the alive check";
    ASSERT_GE(aliveAt.size(), 9u);
    // The first two gaps are not checked; after them, alive requests are at least 1000 ms apart,
    // and 10 s allow at most 11 wake-ups.
    for (size_t i = 2; i < aliveAt.size(); ++i)
        EXPECT_GE(aliveAt[i] - aliveAt[i - 1], 1000u) << "alive check " << i;
}

TEST_F(DeadlinePassTest, AnAliveReplyReadAtTheEndOfAPassIsTakenAtOnce) {
    // The reply comes in with the link read that ends the pass after the one which sent the
    // request: the next pass takes it without sleeping, so waiting for a game costs one
    // wake-up a second.
    engine_.aliveReplyAfterReads = 2;
    // aliveReplyAfterReads of 2 holds the reply back until the engine's second link read, the one
    // that ends the pass after the request's.
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunGameSearch, 8000));
    const int aliveBefore = engine_.aliveRequests;
    int wakeUps = 0;
    const uint64_t start = clock_.NowMs();
    while (clock_.NowMs() - start < 10000) {
        machine_->Pass();
        const uint64_t due = machine_->NextPassDueMs();
        if (due > clock_.NowMs())
            ++wakeUps;
        clock_.Set(std::max(due, clock_.NowMs()));
    }
    // At least nine requests in 10 s, each taken without a wake-up of its own, and the state never
    // left the game search.
    EXPECT_GE(engine_.aliveRequests - aliveBefore, 9);
    EXPECT_LE(wakeUps, 11);
    EXPECT_EQ(machine_->state(), kRunGameSearch) << "every check was answered";
}

// FramesPerTick counts the slots with an axis among those the OM uses: for OM 4, slots 22 to 27,
// 29 and 30 make eight, slot 1 does not count, and clearing slot 30 leaves 7. For OM 2 slots 7 to
// 14 count, and an OM outside the known types gives 0.
TEST(LinkCapacityTest, FramesBytesAndTheNoticeWithItsNumbers) {
    ActuatorSetting layout{};
    layout.OM = 4;
    for (const int slot : {22, 23, 24, 25, 26, 27, 29, 30})
        layout.slot[slot].INF_AXISNO = 1;
    layout.slot[1].INF_AXISNO = 1;  // a slot of another type does not count
    EXPECT_EQ(FramesPerTick(layout), 8);
    layout.slot[30].INF_AXISNO = 0;
    EXPECT_EQ(FramesPerTick(layout), 7);
    layout.OM = 2;
    for (const int slot : {7, 8, 9, 10, 11, 12, 13, 14})
        layout.slot[slot].INF_AXISNO = 2;
    EXPECT_EQ(FramesPerTick(layout), 8) << "the step drives slot 14 too";
    layout.OM = 9;
    EXPECT_EQ(FramesPerTick(layout), 0);
    // '6' gives 27 bytes and any other character 26, '\xC0' included.
    EXPECT_EQ(FrameBytes('6'), 27);
    EXPECT_EQ(FrameBytes('5'), 26);
    EXPECT_EQ(FrameBytes('\xC0'), 26) << "compared as a signed character";

    struct Case {
        int bytes, baud, sampling;
        const char* expected;  // nullptr: no notice
    };
    // 216 bytes are 8 frames of 27; at 10 bits a byte they take 216 × 10 / 250000 s = 8.64 ms,
    // which fits 10 ms but not 5 ms. The notice names the rate that fits 5 ms, 2160 bits / 5 ms =
    // 432000 baud, and the sampling that fits the rate, 8.64 rounded up to 9 ms. At 1000000 baud,
    // 2.16 ms fit into 3 ms. A zero byte count, baud rate or sampling gives no notice.
    const Case cases[] = {
        {216, 250000, 10, nullptr},  // 8.64 ms fit into 10 ms
        {216, 1000000, 3, nullptr},
        {216, 250000, 5,
         "serial link too slow: one tick's 216 bytes need 8.6 ms at 250000 baud, more than "
         "GAME_SAMPLING 5 ms; ticks the link has not sent yet are replaced by the next one. Use "
         "a baud rate of at least 432000 or a GAME_SAMPLING of at least 9 ms"},
        {0, 250000, 5, nullptr},  // unknown layout
        {216, 0, 5, nullptr},     // unknown rate
        {216, 250000, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " " + std::to_string(c.baud) + " " +
                     std::to_string(c.sampling));
        EXPECT_EQ(SlowLinkNotice(c.bytes, c.baud, c.sampling), c.expected ? c.expected : "");
    }
}

// Eight frames a tick with a GAME_SAMPLING of 5 ms overload a serial link; Serial() leaves
// BOUDRATE 0, whose first attempt is 250000 baud. The serial run posts the notice once, even
// though the game's data stops and resumes, and the TCP run posts none. With 10 ms sampling the
// same 216 bytes fit and no notice comes.
TEST_F(SerialTcpTest, ASerialLineTooSlowForTheTicksIsReportedOncePerRun) {
    GameProcess game(gameName_);
    framesPerTick_ = 8;
    tagSETTING_DATA s = GameSetting();
    s.game.GAME_SAMPLING = 5;
    SetGameSetting(s);
    const auto slowNotices = [this] {
        int n = 0;
        for (const std::string& line : notices_)
            n += line.find("serial link too slow") != std::string::npos;
        return n;
    };
    for (const ComSetting& c : {Serial(), Tcp(false)}) {
        SCOPED_TRACE(c.TYPE);
        notices_.clear();
        StartRun(c);
        ASSERT_TRUE(RunUntilState(kRunSending, 8000));
        RunFor(300);
        // The game goes and comes back within the run: still one notice.
        addon_->dataResult = 0;
        ASSERT_TRUE(RunUntilState(kRunTickRetry, 200));
        addon_->dataResult = 1;
        ASSERT_TRUE(RunUntilState(kRunSending, 200));
        RunFor(300);
        EXPECT_EQ(slowNotices(), c.TYPE == kComTypeTcp ? 0 : 1);
        machine_->End();
    }
    // 8 current frames (216 bytes) need 8.6 ms at 250 000 baud: a 10 ms sampling is fine.
    s.game.GAME_SAMPLING = 10;
    SetGameSetting(s);
    notices_.clear();
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(300);
    EXPECT_EQ(slowNotices(), 0);
}

// Adds helpers for sending change requests through a RemoteSettingClient and waiting until the
// running machine answers them.
class RemoteChangeTest : public RunFixture {
  protected:
    /// Runs passes until the program answered `sent` (and, when it applied it, until a save
    /// that runs has finished); bounded.
    RemoteSettingClient::AckState Answer(const RemoteSettingClient& client,
                                         const RemoteSettingFrame& sent, RemoteReply* reply) {
        RemoteReply r{};
        auto state = RemoteSettingClient::AckState::Pending;
        // At most 5000 passes. The loop ends at the first answer other than Pending, except an
        // acknowledgement saying kRemoteSaving, which keeps waiting for the save.
        for (int i = 0; i < 5000; ++i) {
            RunFor(1);
            state = client.CheckAck(sent, &r);
            const bool saving =
                state == RemoteSettingClient::AckState::Acknowledged && r.outcome == kRemoteSaving;
            if (state != RemoteSettingClient::AckState::Pending && !saving)
                break;
            if (saving)  // the saver's thread runs on the real clock
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (reply)
            *reply = r;
        return state;
    }
    /// The last state posted on a status row.
    intptr_t LastStep(int row) {
        // -1 when the row has had no message.
        intptr_t last = -1;
        for (const auto& m : Messages()) {
            if (m.msg == WM_RIG_STEP_STATE && StatusReasons::Row(m.wparam) == row)
                last = m.lparam;
        }
        return last;
    }
    bool Noticed(const std::string& words) const {
        for (const std::string& n : notices_) {
            if (n.find(words) != std::string::npos)
                return true;
        }
        return false;
    }
    // Puts every group the dialog checks inside its range, with body speed 100 and averaging 10
    // among them, so a request built on the block passes unless a test spoils one field.
    void SetDialogRangeGroups() {
        tagSETTING_DATA s = GameSetting();
        s.body = BodySetting{0, 100, 100, 100, 10, 0, 1.0, 1.0, 1.0, 0, 0};
        s.chair.CHAIR_AMSD_SPEED = s.chair.CHAIR_AMSD_ACCEL = s.chair.CHAIR_AMSD_SLOWDOWN = 10;
        s.chair.CHAIR_AMSD2_SPEED = s.chair.CHAIR_AMSD2_ACCEL = s.chair.CHAIR_AMSD2_SLOWDOWN = 10;
        s.chair.CHAIR_AVG = 10;
        s.bodyBase.BODYBASE_F_AMSD_SPEED = s.bodyBase.BODYBASE_F_AMSD_ACCEL = 10;
        s.bodyBase.BODYBASE_F_AMSD_SLOWDOWN = s.bodyBase.BODYBASE_R_AMSD_SPEED = 10;
        s.bodyBase.BODYBASE_R_AMSD_ACCEL = s.bodyBase.BODYBASE_R_AMSD_SLOWDOWN = 10;
        s.bodyBase.BODYBASE_FRONT_MODOSHI = s.bodyBase.BODYBASE_REAR_MODOSHI = 1.0;
        s.bodyBase.BODYBASE_OVER_F = s.bodyBase.BODYBASE_OVER_R = 1.0;
        s.bodyBase.BODYBASE_MULTI_4 = s.bodyBase.BODYBASE_MULTI_5 = 1.0;
        s.bodyBase.BODYBASE_MULTI_7 = s.bodyBase.BODYBASE_MULTI_8 = 1.0;
        s.bodyBase.BODYBASE_MULTI_9 = 1.0;
        SetGameSetting(s);
    }
    /// Sends one request built on the block as it is now, with `edit` applied.
    template <typename Edit>
    RemoteSettingFrame Send(RemoteSettingClient& client, Edit edit) {
        // Building on the current frame keeps every other field as published; SendRequest gets the
        // base frame together with the edited payload.
        RemoteSettingFrame base{};
        EXPECT_TRUE(client.ReadCurrent(base));
        RemoteSettingPayload req = base.payload;
        edit(req);
        return client.SendRequest(base, req);
    }
};

TEST_F(RemoteChangeTest, ClientRequestsAreCheckedAppliedAndSaved) {
    // The only user motion belongs to other.exe, so index 0 exists and index 1 does not; index -1
    // means none.
    tagUSER_MOTION_DATA um{};
    platform::CopyToFixed(um.vehicle.gameKey, u"other.exe");
    store_.motions = {um};
    ASSERT_TRUE(registry_.LoadUserMotions());
    SetDialogRangeGroups();
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(50);
    auto client = RemoteSettingClient::Open(remote_->name());
    ASSERT_TRUE(client);

    // Requests a client may write but the program must not take: refused, with the reason,
    // and nothing of them stays in the block (every request here is built on the block as it
    // is, so a value left behind would spoil the next one).
    constexpr uint16_t kSpeedAt =
        offsetof(RemoteSettingPayload, body) + offsetof(BodySetting, BODY_AMSD_SPEED);
    // The reply's field is the refused field's byte offset in the payload, and kSpeedAt is that of
    // BODY_AMSD_SPEED; refusals not tied to one field give 0.
    struct Bad {
        const char* what;
        void (*spoil)(RemoteSettingPayload&);
        uint8_t why;
        uint16_t field;
    };
    const Bad bad[] = {
        {"unknown game",
         [](RemoteSettingPayload& p) { platform::CopyToFixed(p.gameKey, u"x.exe"); },
         kRefusedGameKey, 0},
        {"user motion 1 of 1", [](RemoteSettingPayload& p) { p.userMotionIndex = 1; },
         kRefusedUserMotion, 0},
        {"user motion -2", [](RemoteSettingPayload& p) { p.userMotionIndex = -2; },
         kRefusedUserMotion, 0},
        {"speed 999", [](RemoteSettingPayload& p) { p.body.BODY_AMSD_SPEED = 999; },
         kRefusedMotionValue, kSpeedAt},
        {"driving time 1001", [](RemoteSettingPayload& p) { p.game.GAME_D_TIME = 1001; },
         kRefusedDrivingTime, 2076},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const int setStates = engine_.setStates;
        // Every bad request also sets BODY_AVG to 42. After the refusal the block still shows 10,
        // so nothing of a refused request is kept, and no setState reaches the engine.
        const RemoteSettingFrame sent = Send(*client, [&](RemoteSettingPayload& p) {
            p.body.BODY_AVG = 42;
            b.spoil(p);
        });
        RemoteReply reply{};
        EXPECT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Refused);
        EXPECT_EQ(reply.detail, b.why);
        EXPECT_EQ(reply.field, b.field);
        EXPECT_EQ(engine_.setStates, setStates);
        RemoteSettingFrame now{};
        ASSERT_TRUE(client->ReadCurrent(now));
        EXPECT_EQ(now.payload.body.BODY_AMSD_SPEED, 100);
        EXPECT_EQ(now.payload.body.BODY_AVG, 10);
        EXPECT_EQ(now.payload.userMotionIndex, -1);
    }
    // The notice gives the allowed range, 1..250 for the speed.
    EXPECT_TRUE(Noticed("refused: BODY_AMSD_SPEED must lie in 1..250"));

    // A good request: applied on the next tick, acknowledged, shown in the block; not saved.
    RemoteSettingFrame sent =
        Send(*client, [](RemoteSettingPayload& p) { p.body.BODY_AMSD_SPEED = 42; });
    // A good request is applied and acknowledged as applied without a save; 30 ms later the block
    // shows 42 and the store has made no save.
    RemoteReply reply{};
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteApplied);
    EXPECT_EQ(engine_.lastBody.BODY_AMSD_SPEED, 42);
    RemoteSettingFrame now{};
    RunFor(30);
    ASSERT_TRUE(client->ReadCurrent(now));
    EXPECT_EQ(now.payload.body.BODY_AMSD_SPEED, 42) << "the block shows what is applied";
    EXPECT_EQ(store_.gameSaves, 0);

    // Save with index -1 and a new driving time: stored, saved, and answered as saved to the
    // client that asked (no new session: the block already shows the applied groups).
    sent = Send(*client, [](RemoteSettingPayload& p) {
        p.body.BODY_AMSD_SPEED = 55;
        p.saveRequest = 1;
        p.userMotionIndex = -1;
        p.game.GAME_D_TIME = 300;
    });
    // saveRequest with index -1 saves into the game's own setting, the driving time included; the
    // block keeps the request's session and clears saveRequest.
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaved);
    ASSERT_TRUE(client->ReadCurrent(now));
    EXPECT_EQ(now.session, sent.session);
    EXPECT_EQ(now.payload.saveRequest, 0);
    EXPECT_EQ(now.payload.body.BODY_AMSD_SPEED, 55);
    EXPECT_EQ(now.payload.game.GAME_D_TIME, 300u);
    EXPECT_EQ(GameSetting().body.BODY_AMSD_SPEED, 55);
    EXPECT_EQ(GameSetting().game.GAME_D_TIME, 300u);
    EXPECT_EQ(store_.games[key_].body.BODY_AMSD_SPEED, 55);
    EXPECT_GE(store_.gameSaves, 1);

    // Save into user motion 0.
    sent = Send(*client, [](RemoteSettingPayload& p) {
        p.body.BODY_AMSD_SPEED = 66;
        p.saveRequest = 1;
        p.userMotionIndex = 0;
    });
    // Index 0 saves into that user motion, although it is keyed to another game.
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaved);
    tagUSER_MOTION_DATA saved{};
    ASSERT_TRUE(registry_.GetUserMotion(0, saved));
    EXPECT_EQ(saved.body.BODY_AMSD_SPEED, 66);
    EXPECT_EQ(store_.motions[0].body.BODY_AMSD_SPEED, 66);
}

TEST_F(RemoteChangeTest, FailedSaveIsSeenByTheClientTheStatusRowAndTheLog) {
    SetDialogRangeGroups();
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(50);
    auto client = RemoteSettingClient::Open(remote_->name());
    ASSERT_TRUE(client);

    // failSaves makes the store refuse. The change is still applied, the reply says the game's
    // save failed, and both the notice and the motion-set row name the game.
    store_.failSaves = true;
    RemoteSettingFrame sent = Send(*client, [](RemoteSettingPayload& p) {
        p.body.BODY_AMSD_SPEED = 77;
        p.saveRequest = 1;
    });
    RemoteReply reply{};
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaveFailed);
    EXPECT_EQ(reply.detail, kSaveFailedGame);
    EXPECT_EQ(engine_.lastBody.BODY_AMSD_SPEED, 77) << "applied all the same";
    EXPECT_TRUE(Noticed("saving the settings of game " + gameName_ + " failed")) << notices_.size();
    const std::vector<std::string> why = StepReasons(kStepMotionSet, kStateFailed);
    ASSERT_FALSE(why.empty());
    EXPECT_NE(why.back().find("saving the settings of game " + gameName_ + " failed"),
              std::string::npos)
        << why.back();
    RunFor(100);
    EXPECT_EQ(LastStep(kStepMotionSet), kStateFailed) << "the row keeps showing it";

    // The next save that succeeds clears it.
    store_.failSaves = false;
    // After a successful save the motion-set row goes back to ok.
    sent = Send(*client, [](RemoteSettingPayload& p) {
        p.body.BODY_AMSD_SPEED = 78;
        p.saveRequest = 1;
    });
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaved);
    RunFor(30);
    EXPECT_EQ(LastStep(kStepMotionSet), kStateOk);
    EXPECT_EQ(store_.games[key_].body.BODY_AMSD_SPEED, 78);
}

TEST_F(RemoteChangeTest, TicksGoOnWhileASaveWaitsForTheDisk) {
    SetDialogRangeGroups();
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(50);
    auto client = RemoteSettingClient::Open(remote_->name());
    ASSERT_TRUE(client);
    // holdSaves keeps the save waiting; Answer is not used here because it would wait for the save
    // to end.
    store_.holdSaves = true;
    const RemoteSettingFrame sent = Send(*client, [](RemoteSettingPayload& p) {
        p.body.BODY_AMSD_SPEED = 88;
        p.saveRequest = 1;
    });
    RunFor(30);
    RemoteReply reply{};
    EXPECT_EQ(client->CheckAck(sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaving);
    // The save is stuck; the run loop is not: it keeps sending and takes the registry's lock
    // for its lookups.
    const int sends = engine_.sends;
    // While the save is held the machine keeps sending and FindSetting still returns, so the
    // waiting save does not keep the registry locked; the reply stays kRemoteSaving until the hold
    // is lifted.
    RunFor(200);
    EXPECT_GT(engine_.sends, sends);
    tagSETTING_DATA copy{};
    EXPECT_TRUE(registry_.FindSetting(key_, copy));
    EXPECT_EQ(client->CheckAck(sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaving);
    store_.holdSaves = false;
    ASSERT_EQ(Answer(*client, sent, &reply), RemoteSettingClient::AckState::Acknowledged);
    EXPECT_EQ(reply.outcome, kRemoteSaved);
}

// Another program truncates the block, scribbles over its header, then replaces it by an
// object of its own while the run loop publishes: the loop neither faults nor stops, and the
// block is restored for clients as long as it is the program's.
TEST_F(RemoteChangeTest, BlockTruncatedScribbledOrReplacedWhileRunning) {
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(50);
    // OpenUnmapped opens the block's object by name without mapping it, and plays the other
    // program here.
    auto other = platform::SharedMemory::OpenUnmapped(remote_->name());
    ASSERT_TRUE(other);
    // Each size, 0 and 3000 included, is put back to kRemoteBlockSize within 50 ms while sends go
    // on. Only the first restore, for size 0, is noticed at once; the two after it are counted and
    // reported 5000 ms later.
    for (size_t size : {size_t{0}, size_t{100}, size_t{3000}}) {
        SCOPED_TRACE(size);
        notices_.clear();
        ASSERT_TRUE(other->Resize(size));
        const int sends = engine_.sends;
        RunFor(50);
        EXPECT_GT(engine_.sends, sends);
        EXPECT_EQ(other->CurrentSize(), kRemoteBlockSize);
        // Told at once the first time; a program that keeps at it is not told on every tick.
        EXPECT_EQ(Noticed("restored"), size == 0);
        auto client = RemoteSettingClient::Open(remote_->name());
        ASSERT_TRUE(client);
        RemoteSettingFrame f{};
        ASSERT_TRUE(client->ReadCurrent(f));
        EXPECT_EQ(platform::FixedView(f.payload.gameKey), key_);
    }
    RunFor(5000);
    EXPECT_TRUE(Noticed("restored (2 times since the last notice)")) << "counted, told later";
    // Eight bytes written over the header stop clients from opening the block until the run
    // rewrites it, within 30 ms.
    const uint8_t garbage[8] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88};
    ASSERT_TRUE(other->WriteAt(0, garbage, sizeof garbage));
    EXPECT_FALSE(RemoteSettingClient::Open(remote_->name()));
    RunFor(30);
    EXPECT_TRUE(RemoteSettingClient::Open(remote_->name())) << "header restored";

    // Replaced: the name now leads to another program's object, which is left alone.
    const std::string posix = platform::ShmNameFor(remote_->name());
    // Unlinking the name and creating a new 10-byte object under it with O_EXCL replaces the
    // block; the run keeps sending and leaves the new object's size as it is.
    ASSERT_EQ(::shm_unlink(posix.c_str()), 0);
    const int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 10), 0);
    ::close(fd);
    const int sends = engine_.sends;
    RunFor(50);
    EXPECT_GT(engine_.sends, sends);
    auto replaced = platform::SharedMemory::OpenUnmapped(remote_->name());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->CurrentSize(), 10u);
    ::shm_unlink(posix.c_str());
}

// The stored 3600 s lies outside the dialog's range, which ends at 1000, as the refusal of 1001
// above shows. A request for 5000 is refused, one keeping 3600 is taken, and 1000 is taken and
// stored.
TEST_F(RemoteChangeTest, StoredDrivingTimeOutsideTheDialogRangeDoesNotBlockRequests) {
    tagSETTING_DATA s = GameSetting();
    s.game.GAME_D_TIME = 3600;  // e.g. edited by hand in Setting.ini
    SetGameSetting(s);
    GameProcess game(gameName_);
    StartRun(Serial());
    ASSERT_TRUE(RunUntilState(kRunSending, 8000));
    RunFor(50);
    auto client = RemoteSettingClient::Open(remote_->name());
    ASSERT_TRUE(client);
    struct Case {
        std::uint32_t drivingTime;
        bool taken;
    };
    for (const Case c : {Case{5000, false}, Case{3600, true}, Case{1000, true}}) {
        SCOPED_TRACE(c.drivingTime);
        const RemoteSettingFrame sent = Send(*client, [&](RemoteSettingPayload& p) {
            p.body.BODY_AMSD_SPEED = 42;
            p.game.GAME_D_TIME = c.drivingTime;
        });
        EXPECT_EQ(Answer(*client, sent, nullptr), c.taken
                                                      ? RemoteSettingClient::AckState::Acknowledged
                                                      : RemoteSettingClient::AckState::Refused);
    }
    EXPECT_EQ(GameSetting().game.GAME_D_TIME, 1000u);
}

// ---- field buses ----------------------------------------------------------------------------

using FieldBusTest = RunFixture;

// The run reaches the EtherCAT game search within 3 s and posts the bus-open and version rows
// once. With servo-on reported, it moves to sending, but no frame goes out for 10 s: none in the
// first 9000 ms, more than 50 after 2000 ms more, with the settings applied once when motion
// starts.
TEST_F(FieldBusTest, EtherCatWaitsTenSecondsAfterServoOnAndReopensAfterLostData) {
    GameProcess game(gameName_);
    ComSetting com{};
    com.TYPE = kComTypeEtherCat;
    StartRun(com);
    ASSERT_TRUE(RunUntilState(kRunEcatGameSearch, 3000));
    EXPECT_EQ(CountStep(kStepPortOpen, kStateFieldBusOpen + 3), 1);
    EXPECT_EQ(CountStep(kStepVersion, VersionState('1', '3', '1')), 1);
    // The servo-on state comes on and stays on (as drivers report it).
    engine_.ecatServoOn = 1;
    ASSERT_TRUE(RunUntilState(kRunEcatSending, 1100));
    RunFor(9000);
    EXPECT_EQ(engine_.sends, 0) << "no motion within 10 s of servo-on";
    RunFor(2000);
    EXPECT_GT(engine_.sends, 50);
    EXPECT_EQ(engine_.setStates, 1) << "settings applied when motion starts";

    // Data stops: step 3 failed until 5 s pass, then the link is reopened.
    engine_.recvResult = 0;
    const size_t opens = engine_.opens.size();
    // 3000 ms without data fail the connect row but do not reopen the link; another 5000 ms do.
    RunFor(3000);
    EXPECT_GT(CountStep(kStepConnect, kStateFailed), 0);
    EXPECT_EQ(engine_.opens.size(), opens);
    RunFor(5000);
    EXPECT_GT(engine_.opens.size(), opens);
}

// Only a bus that opened and reached its game search gets one default-position call at End. A
// Motionnet bus with 2 of its 4 slaves up stays waiting to connect and is not centred, nor is a
// bus whose open failed; End's linkOpen follows whether the open succeeded.
TEST_F(FieldBusTest, EndCentresTheActuatorsOnlyOnAConnectedBus) {
    struct Case {
        int type;
        bool openOk;
        int slaves;  // Motionnet slaves that come up (4 expected)
        int expectedState;
        int expectedDefPos;
    };
    const Case cases[] = {
        {kComTypeMotionnet, false, 4, kRunMnetOpen, 0},        // port never opens
        {kComTypeMotionnet, true, 2, kRunMnetConnectWait, 0},  // slaves do not come up
        {kComTypeMotionnet, true, 4, kRunMnetGameSearch, 1},   // waiting for a game
        {kComTypeEtherCat, false, 4, kRunEcatOpen, 0},
        {kComTypeEtherCat, true, 4, kRunEcatGameSearch, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TYPE " << c.type << " state " << c.expectedState);
        engine_ = ScriptedEngine{};
        engine_.openOk = c.openOk;
        engine_.mnetSlaves = c.slaves;
        engine_.mnetSeton = c.slaves;
        ComSetting com{};
        com.TYPE = c.type;
        com.MNET_CHECK_SLAVE = 1;
        com.MNET_SLAVE_CNT = 4;
        StartRun(com);
        motionEnabled_ = 1;
        RunFor(2500);
        ASSERT_EQ(machine_->state(), c.expectedState);
        const int defPos = engine_.defPos;
        const RunEndSummary end = machine_->End();
        EXPECT_EQ(engine_.defPos - defPos, c.expectedDefPos);
        EXPECT_EQ(end.linkOpen, c.openOk);
        EXPECT_EQ(end.centred, c.expectedDefPos == 1);
    }
}

// The scripted engine starts with fewer slaves than the 4 expected, so after 2500 ms the run waits
// to connect and posts a slave-mismatch row. With all 4 up it moves to sending, but no frame goes
// out before 10 s from the start: none by 9000 ms or so, more than 50 by 13000 ms.
TEST_F(FieldBusTest, MotionnetSettlesThenSendsAndStopsOnEmergency) {
    GameProcess game(gameName_);
    ComSetting com{};
    com.TYPE = kComTypeMotionnet;
    com.MNET_CHECK_SLAVE = 1;
    com.MNET_SLAVE_CNT = 4;
    StartRun(com);
    RunFor(2500);
    EXPECT_GT(CountStep(kStepConnect, kStateSlaveMismatch), 0) << "2 slaves, 4 expected";
    EXPECT_EQ(machine_->state(), kRunMnetConnectWait);
    engine_.mnetSlaves = 4;
    engine_.mnetSeton = 4;
    ASSERT_TRUE(RunUntilState(kRunMnetSending, 1500));
    RunFor(5000);
    EXPECT_EQ(engine_.sends, 0) << "motion begins 10 s after the run started";
    RunFor(4000);
    EXPECT_GT(engine_.sends, 50);

    // An emergency together with no data stops sending within 5 passes; clearing both returns the
    // run to the game search within 3 ms.
    engine_.mnetEmg = 1;
    engine_.recvResult = 0;
    RunFor(5);
    EXPECT_EQ(machine_->state(), kRunMnetEmergency);
    const int sends = engine_.sends;
    RunFor(100);
    EXPECT_EQ(engine_.sends, sends);
    engine_.mnetEmg = 0;
    engine_.recvResult = 1;
    RunFor(3);
    EXPECT_EQ(machine_->state(), kRunMnetGameSearch) << "back through the start-up window";
}

}  // namespace
}  // namespace core

#include "core/process_operation.h"

namespace core {
namespace {

using ProcessOperationTest = RunFixture;

// CProcessOperation runs its own thread, so the manual clock is uninstalled and the test waits for
// real messages. Start refuses an owner of 0 and a second start while one runs, and a started run
// makes the block openable by clients.
TEST_F(ProcessOperationTest, StopWhileSearchingEndsTheRunAndDeletesTheSearchClient) {
    platform::SetClockForTesting(nullptr);  // a real thread on the real clock
    registry_.SetComSetting(Tcp(true));
    CProcessOperation op(engine_, registry_, "Local\\rig_op_test_" + std::to_string(::getpid()));
    EXPECT_EQ(op.Start(0), 0) << "an owner is required";
    ASSERT_EQ(op.Start(queue_.handle()), 1);
    EXPECT_EQ(op.Start(queue_.handle()), 0) << "one run at a time";
    EXPECT_TRUE(RemoteSettingClient::Open("Local\\rig_op_test_" + std::to_string(::getpid())));
    // Stop as soon as the search request went out (it then waits 1.5 s for replies).
    platform::Message msg;
    bool searching = false;
    // Up to 200 waits of 50 ms, about 10 s, for the port-open row to say searching.
    for (int i = 0; i < 200 && !searching; ++i) {
        searching = queue_.WaitOne(msg, 50) && msg.msg == WM_RIG_STEP_STATE &&
                    msg.wparam == kStepPortOpen && msg.lparam == kStateSearching;
    }
    ASSERT_TRUE(searching);
    // Stopping after the search went out reports a run with no open link and no centring, deletes
    // the UDP search client and removes the block so clients can no longer open it; a second Stop
    // reports no run and nothing removed.
    const RunEndSummary end = op.Stop();
    EXPECT_TRUE(end.ran);
    EXPECT_FALSE(end.linkOpen) << "a search opens no link";
    EXPECT_FALSE(end.centred);
    EXPECT_TRUE(end.blockRemoved);
    EXPECT_FALSE(op.IsRunning());
    EXPECT_GE(engine_.searchRequests, 1);
    EXPECT_GE(engine_.udpDeletes, 1);
    EXPECT_FALSE(RemoteSettingClient::Open("Local\\rig_op_test_" + std::to_string(::getpid())));
    const RunEndSummary again = op.Stop();  // safe when nothing runs
    EXPECT_FALSE(again.ran);
    EXPECT_FALSE(again.blockRemoved) << "nothing left to remove";
}

// A file of another program holds the block's name: the start fails and says which object,
// the run thread tries again every few seconds, and the run begins once the file is gone.
TEST_F(ProcessOperationTest, ForeignObjectUnderTheBlockNameIsRetriedUntilItGoes) {
    platform::SetClockForTesting(nullptr);  // a real thread on the real clock
    registry_.SetComSetting(Tcp(true));
    const std::string name = "Local\\rig_op_squat_" + std::to_string(::getpid());
    const std::string posix = platform::ShmNameFor(name);
    // Creates the object exclusively, 100 bytes long, so the block's name is taken by an object
    // the operation did not make.
    auto squat = [&] {
        const int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100), 0);
        ::close(fd);
    };
    squat();
    CProcessOperation op(engine_, registry_, name);
    op.SetStatusReasons(&reasons_);
    std::mutex noticeMutex;
    std::vector<std::string> notices;
    // The list is locked both here and where the test reads it, because retries run on the
    // operation's thread.
    op.SetNotice([&](std::string_view text) {
        std::lock_guard lock(noticeMutex);
        notices.emplace_back(text);
    });
    // Start fails but leaves the operation waiting for the block, and the failure names the object
    // by its path under /dev/shm.
    EXPECT_EQ(op.Start(queue_.handle()), 0);
    EXPECT_FALSE(op.IsRunning());
    EXPECT_TRUE(op.IsWaitingForBlock());
    EXPECT_NE(op.startFailure().find("/dev/shm" + posix), std::string::npos) << op.startFailure();
    {
        std::lock_guard lock(noticeMutex);
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices[0].find("/dev/shm" + posix), std::string::npos) << notices[0];
    }
    // The retry posts the process-start row with the reason.
    auto waitForStart = [&](intptr_t state) {
        // Appending a space turns even an empty reason, which an ok row carries, into a non-empty
        // result, so an empty string means only that no matching row came within 10 s.
        platform::Message msg;
        for (int i = 0; i < 200; ++i) {  // 10 s at most
            if (queue_.WaitOne(msg, 50) && msg.msg == WM_RIG_STEP_STATE &&
                StatusReasons::Row(msg.wparam) == kStepProcessStart && msg.lparam == state) {
                return reasons_.Reason(msg.wparam) + " ";
            }
        }
        return std::string();
    };
    const std::string retried = waitForStart(kStateFailed);
    EXPECT_NE(retried.find("/dev/shm" + posix), std::string::npos) << retried;
    // Once the object is unlinked, the retry succeeds: the run starts, startFailure is cleared,
    // and Stop removes the block again.
    ASSERT_EQ(::shm_unlink(posix.c_str()), 0);
    ASSERT_FALSE(waitForStart(kStateOk).empty());
    EXPECT_TRUE(op.IsRunning());
    EXPECT_TRUE(op.startFailure().empty());
    EXPECT_TRUE(RemoteSettingClient::Open(name));
    op.Stop();
    EXPECT_FALSE(RemoteSettingClient::Open(name));

    // Stopped while waiting: the wait ends at once and no run is reported.
    squat();
    // Stop during the wait ends it at once and reports no run.
    EXPECT_EQ(op.Start(queue_.handle()), 0);
    EXPECT_FALSE(op.Stop().ran);
    EXPECT_FALSE(op.IsWaitingForBlock());
    ::shm_unlink(posix.c_str());
}

}  // namespace
}  // namespace core
