// The service families through the real exports of libormcs.so: internal output, discovery and
// the TCP-setting exchange, the field-bus back-ends against the substitute drivers, the hook,
// and the sockets-not-started switch.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_board.h"
#include "ormcs/ormcs.h"
#include "platform/message_registry.h"
#include "platform/pseudo_terminal.h"
#include "platform/socket.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace {

using engine::testing::LoopbackBoards;

// Returns the whole file as a string. A file that cannot be opened gives an empty string, which
// then fails the comparison that uses it.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binding to port 0 lets the system pick a free UDP port, and LocalPort reports it. The expected
// return codes trace the lifecycle: send gives 0 before create and 0 for a null record, 1 once
// created. The first close gives 0, a second close gives −1, and a send after close gives 0.
TEST(InternalOutputExports, LifecycleAndOneFrameOnLoopback) {
    InternalOutRecord r{};
    r.motion.roll = 0.5;
    platform::Socket listener = platform::Socket::Udp();
    ASSERT_TRUE(listener.Bind(0, 0));
    const int port = listener.LocalPort();

    EXPECT_EQ(ormcsSendInternal(port, &r), 0) << "before create";
    ASSERT_EQ(ormcsCreateInternal(), 1);
    EXPECT_EQ(ormcsSendInternal(port, nullptr), 0);
    ASSERT_EQ(ormcsSendInternal(port, &r), 1);
    char got[300] = {};
    int n = 0;
    // Polls up to 500 times with a 2 ms sleep after each empty read, so the frame has about one
    // second to arrive.
    for (int i = 0; i < 500 && n <= 0; ++i) {
        n = listener.ReceiveFrom(got, sizeof got);
        if (n <= 0)
            platform::SleepMs(2);
    }
    // The frame is 265 bytes. Bytes 1 to 6 carry "INT001", and from byte 7 on it is made of
    // 8-character fields. Field 14 starts at 7 + 8 × 14 = 119.
    ASSERT_EQ(n, 265);
    EXPECT_EQ(std::string(got + 1, 6), "INT001");
    EXPECT_EQ(std::string(got + 7 + 8 * 14, 8), "0007A120");
    EXPECT_EQ(ormcsCloseInternal(), 0);
    EXPECT_EQ(ormcsCloseInternal(), -1);
    EXPECT_EQ(ormcsSendInternal(port, &r), 0) << "after close";
}

// With socket startup forced to fail, every socket-based export returns 0, while serial opening
// still returns 1 over a pseudo-terminal.
TEST(SocketSwitch, SocketExportsFailWhileSerialStillOpens) {
    platform::SetSocketsStartupFailureForTesting(true);
    EXPECT_EQ(ormcsCreateInternal(), 0);
    EXPECT_EQ(ormcsCreateUDPClient(), 0);
    EXPECT_EQ(ormcsReqTCPSetting(60177), 0);
    EXPECT_EQ(ormcsStartSearchControlMiconUDP([](void*, int, const BoardInfo*, int) { return 0; },
                                              nullptr, 60177, 0),
              0);

    auto pty = platform::PseudoTerminal::Create();
    ASSERT_NE(pty, nullptr);
    // The environment variable points the library's serial port list at the pseudo-terminal, so
    // the open needs no real device.
    setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    ComSetting com{};
    com.TYPE = 0;
    com.BOUDRATE = 250000;
    com.PORT = 1;
    EXPECT_EQ(ormcsOpenControlMiconEX(&com), 1);
    EXPECT_EQ(ormcsCloseControlMiconEX(), 0);
    // The switch and the variable are reset at the end, so later tests in the same process get
    // working sockets and the normal port list.
    platform::SetSocketsStartupFailureForTesting(false);
    unsetenv("ORMCS_SERIAL_PORTS");
}

// The run loop's automatic TCP connection: request, poll with no link open, collect, delete.
TEST(DiscoveryExports, TcpSettingExchangeCollectedByTheReceivePoll) {
    // Earlier results are cleared first, so the count checked below holds only this exchange.
    LoopbackBoards boards;
    ormcsDelResTCPSettingData();
    ASSERT_EQ(ormcsCreateUDPClient(), 1);
    ASSERT_EQ(ormcsReqTCPSetting(boards.port()), 1);
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    // Replies from loopback host 9 with the port the request came from, so the library's UDP
    // client receives the reply.
    ASSERT_TRUE(LoopbackBoards::SendFrom(9, replyPort, LoopbackBoards::Framed("zo105EB11")));
    int received = 0;
    // Polls the receive step up to 1000 times, with 1 ms sleeps, until it reports that a reply was
    // taken in.
    for (int i = 0; i < 1000 && received == 0; ++i) {
        received = ormcsRecvProcMiconEX();
        if (received == 0)
            platform::SleepMs(1);
    }
    EXPECT_EQ(received, 1) << "the receive poll reaches the receiver while no link is open";

    BoardSearchEntry* list = nullptr;
    int count = 0;
    // A null list pointer gives 0. With a pointer the call gives 1 and the count.
    EXPECT_EQ(ormcsGetResTCPSettingData(nullptr, &count), 0);
    ASSERT_EQ(ormcsGetResTCPSettingData(&list, &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].ipv4, engine::testing::Loopback(9));
    EXPECT_EQ(list[0].tcpPort, 60177);
    // Deleting the client gives 0 the first time and −1 once it is gone.
    EXPECT_EQ(ormcsDeleteUDPClient(), 0);
    EXPECT_EQ(ormcsDeleteUDPClient(), -1);
    ormcsDelResTCPSettingData();
    // After the results are deleted the call still succeeds, with a count of 0: an empty list is
    // not an error.
    ASSERT_EQ(ormcsGetResTCPSettingData(&list, &count), 1);
    EXPECT_EQ(count, 0);
}

// The callback can run while the test polls, so the mutex guards the collected rows between the
// two.
struct Rows {
    std::mutex mutex;
    std::vector<std::string> rows;
};

TEST(DiscoveryExports, SearchReportsBoardsUntilStopped) {
    LoopbackBoards boards;
    Rows found;
    // The address is unpacked with the highest byte first, so loopback host 12 reads as
    // 127.0.0.12. The 3-byte version has no terminator and is printed one character at a time.
    auto callback = [](void* user, int ipv4, const BoardInfo* board, int tcpPort) {
        auto* rows = static_cast<Rows*>(user);
        std::lock_guard<std::mutex> lock(rows->mutex);
        char text[64];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u %d %c%c%c", (ipv4 >> 24) & 0xFFu,
                      (ipv4 >> 16) & 0xFFu, (ipv4 >> 8) & 0xFFu, ipv4 & 0xFFu, tcpPort,
                      board->version[0], board->version[1], board->version[2]);
        rows->rows.emplace_back(text);
        return 0;
    };
    ASSERT_EQ(ormcsStartSearchControlMiconUDP(callback, &found, boards.port(), 0), 1);
    std::string request;
    std::uint16_t replyPort = 0;
    ASSERT_TRUE(boards.WaitRequest(request, replyPort));
    ASSERT_TRUE(LoopbackBoards::SendFrom(12, replyPort, LoopbackBoards::Framed("zo600EB11")));
    // Waits up to 2500 × 2 ms, about five seconds. The lock is released before each sleep, so the
    // callback can add its row meanwhile.
    for (int i = 0; i < 2500; ++i) {
        {
            std::lock_guard<std::mutex> lock(found.mutex);
            if (!found.rows.empty())
                break;
        }
        platform::SleepMs(2);
    }
    // Search stops before the rows are read, so no row can arrive during the checks.
    ormcsStopSearchControlMiconUDP();
    std::lock_guard<std::mutex> lock(found.mutex);
    ASSERT_EQ(found.rows.size(), 1u);
    EXPECT_EQ(found.rows[0], "127.0.0.12 60177 600");
}

// Each test gets a moves file named with the process id in the temporary directory, and it is
// removed before and after. The variables set the substitute driver's moves file, a servo-on delay
// of 0 ms and two slaves.
class FieldBusExports : public ::testing::Test {
  protected:
    void SetUp() override {
        moves_ = ::testing::TempDir() + "export_moves_" + std::to_string(getpid()) + ".jsonl";
        std::remove(moves_.c_str());
        setenv("ORMDRV_MOVES_FILE", moves_.c_str(), 1);
        setenv("ORMDRV_SERVO_ON_MS", "0", 1);
        setenv("ORMDRV_SLAVES", "2", 1);
    }
    // Closes the transport and frees both drivers, so the next test starts with neither loaded;
    // the Motionnet test checks this at its start.
    void TearDown() override {
        ormcsCloseControlMiconEX();
        ormcsFreeLibECat();
        ormcsFreeLibMNet();
        std::remove(moves_.c_str());
    }
    std::string moves_;
};

TEST_F(FieldBusExports, EtherCatThroughTheSubstituteDriver) {
    ASSERT_EQ(ormcsLoadLibECat(), 1);
    EXPECT_EQ(ormcsIsLoadLibECat(), 1);
    std::vector<std::u16string> adapters;
    char16_t name[260], description[260];
    // first = 1 starts the listing and 0 continues it until the call returns 0. The size check
    // stops a listing that never ends.
    for (int first = 1; ormcsGetAdapter(first, name, 260, description, 260) != 0; first = 0) {
        adapters.emplace_back(name);
        ASSERT_LT(adapters.size(), 10u);
    }
    ormcsFreeAdapter();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0], u"sim0");

    ComSetting com{};
    com.TYPE = 2;
    platform::CopyToFixed(com.ECAT_DEVICE_NAME, adapters[0]);
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    // The slave count is the 2 set in ORMDRV_SLAVES.
    EXPECT_EQ(ormcsGetSlaveCntECat(), 2);
    EXPECT_EQ(ormcsIsSETONECat(), 1);
    EXPECT_EQ(ormcsIsEMGECat(), 0);
    EXPECT_EQ(ormcsRecvProcMiconEX(), 1);

    ActuatorSlot slot{};
    slot.INF_AXISNO = 3;
    slot.INF_CENTER = 2000;
    slot.INF_STROKE = 4000;
    ActuatorMove move{125, 1500, 1400};
    ActuatorTarget target{};
    target.position = 2500;
    BoardInfo board{};
    ASSERT_EQ(ormcsSendControlMiconActuator(&slot, &move, &target, &board, 0), 0);
    EXPECT_EQ(ReadAll(moves_),
              "{\"seq\":1,\"frame\":\"ethercat\",\"axis\":3,\"accel\":1500,\"decel\":1400,"
              "\"speed\":125,\"position\":2500}\n");

    ControllerState state{};
    SlaveTable slaves{};
    ASSERT_EQ(ormcsGetStateControlMiconEX(&state, &slaves), 1);
    // The slot's axis number 3 shows up at index 2, so axis numbers count from 1.
    EXPECT_EQ(state.axis[2].target, 2500);
    EXPECT_EQ(slaves.slave[0].state, 8);
    EXPECT_EQ(slaves.slave[1].state, 8);
    // Only the two configured slaves report a state; the third entry stays 0.
    EXPECT_EQ(slaves.slave[2].state, 0);

    // Once the driver is freed, the queries return 0 and no transport of this type can be opened.
    ormcsFreeLibECat();
    EXPECT_EQ(ormcsIsLoadLibECat(), 0);
    EXPECT_EQ(ormcsGetSlaveCntECat(), 0);
    EXPECT_EQ(ormcsGetAdapter(1, name, 260, description, 260), 0);
    EXPECT_EQ(ormcsOpenControlMiconEX(&com), 0) << "no driver, no transport";
}

TEST_F(FieldBusExports, MotionnetThroughTheSubstituteDriver) {
    EXPECT_EQ(ormcsIsLoadLibMNet(), 0);
    ASSERT_EQ(ormcsLoadLibMNet(), 1);
    ComSetting com{};
    com.TYPE = 3;
    com.MNET_LINE_NO = 0;
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    EXPECT_EQ(ormcsGetSlaveCntMNet(), 2);
    EXPECT_EQ(ormcsGetSetonSlaveCntMNet(), 2);
    EXPECT_EQ(ormcsIsEMGMNet(), 0);
    AxisCommand cmds[8] = {};
    cmds[0].enabled = 1;
    cmds[0].speed = 10;
    cmds[0].accel = 20;
    cmds[0].decel = 30;
    cmds[0].target = 100;
    ActuatorSetting layout{};
    layout.OM = 1;
    // Slot 1 maps to axis 1. The logged position is cmds[0]'s target of 100, unchanged by the
    // center 50 and stroke 200.
    layout.slot[1].INF_AXISNO = 1;
    layout.slot[1].INF_CENTER = 50;
    layout.slot[1].INF_STROKE = 200;
    ASSERT_EQ(ormcsSetActuatorSetting(&layout), 0);
    ASSERT_EQ(ormcsSendPublicControlMiconActuator(cmds), 0);
    EXPECT_EQ(ReadAll(moves_),
              "{\"seq\":1,\"frame\":\"motionnet\",\"axis\":1,\"accel\":20,\"decel\":30,"
              "\"speed\":10,\"position\":100}\n");
    ControllerState state{};
    SlaveTable slaves{};
    ASSERT_EQ(ormcsGetStateControlMiconEX(&state, &slaves), 1);
    EXPECT_EQ(slaves.slave[1].state, 1);
    EXPECT_EQ(slaves.slave[1].flagB, 1) << "servo on";
    ormcsInitActuatorSetting();
}

// A copy of the library in a folder without drivers offers neither transport.
TEST(FieldBusExportsWithoutDrivers, MissingDriverFilesMakeTransportsUnavailable) {
    namespace fs = std::filesystem;
    // The library copied on its own into a fresh folder finds no drivers next to it. Loading it by
    // its new path gives a separate instance from the one the test is linked with.
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("ormcs_no_drivers_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(std::string(RIG_BIN_DIR) + "/libormcs.so", dir / "libormcs.so",
                  fs::copy_options::overwrite_existing);
    void* lib = dlopen((dir / "libormcs.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // All the exports checked through fn take no arguments and return int.
    auto fn = [lib](const char* name) { return reinterpret_cast<int (*)()>(dlsym(lib, name)); };
    EXPECT_EQ(fn("ormcsLoadLibECat")(), 0);
    EXPECT_EQ(fn("ormcsIsLoadLibECat")(), 0);
    EXPECT_EQ(fn("ormcsGetSlaveCntECat")(), 0);
    EXPECT_EQ(fn("ormcsIsSETONECat")(), 0);
    EXPECT_EQ(fn("ormcsLoadLibMNet")(), 0);
    EXPECT_EQ(fn("ormcsIsLoadLibMNet")(), 0);
    EXPECT_EQ(fn("ormcsGetSetonSlaveCntMNet")(), 0);
    auto open = reinterpret_cast<int (*)(const ComSetting*)>(dlsym(lib, "ormcsOpenControlMiconEX"));
    ComSetting com{};
    com.TYPE = 2;
    com.ECAT_AUTO_SEARCH = 1;
    EXPECT_EQ(open(&com), 0);
    com.TYPE = 3;
    EXPECT_EQ(open(&com), 0);
    dlclose(lib);
    fs::remove_all(dir);
}

// With window handle 0 the start gives −1, and ending when no hook is installed gives 0.
TEST(HookExports, StartWithoutWindowAndEndWithoutHook) {
    EXPECT_EQ(ormcsStartHook(0), -1);
    EXPECT_EQ(ormcsEndHook(), 0);
    platform::MessageQueue window;
    // Without readable keyboards (the usual case for tests) the start reports -1; where the
    // test user may read them the hook installs and removes cleanly.
    if (ormcsStartHook(window.handle()) == 0) {
        EXPECT_NE(ormcsEndHook(), 0);
    } else {
        EXPECT_EQ(ormcsEndHook(), 0);
    }
}

}  // namespace
