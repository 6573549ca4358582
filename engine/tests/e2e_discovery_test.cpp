// End to end: the run loop's automatic TCP connection against a separate board simulator
// process: broadcast the search request, collect the board's answer, connect to the TCP port
// it reported and read its version.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_board.h"
#include "ormcs/ormcs.h"
#include "platform/thread.h"

namespace {

std::vector<std::string> Words(const char* line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// board_sim on TCP with its search answer, as a child process killed when the test ends.
class DiscoverableBoard {
  public:
    DiscoverableBoard() {
        const std::string cmd = "exec '" RIG_BIN_DIR
                                "/board_sim' --tcp --port 0 --discovery-port 0 --version 612 "
                                "--out /dev/null --max-seconds 60 < /dev/null";
        pipe_ = ::popen(cmd.c_str(), "r");
        char line[256];
        if (pipe_ == nullptr || std::fgets(line, sizeof line, pipe_) == nullptr)
            return;
        const auto tcp = Words(line);  // "tcp 127.0.0.1 <port> pid <pid>"
        if (tcp.size() != 5 || tcp[0] != "tcp")
            return;
        tcpPort_ = std::stoi(tcp[2]);
        pid_ = std::stoi(tcp[4]);
        if (std::fgets(line, sizeof line, pipe_) == nullptr)
            return;
        const auto discovery = Words(line);  // "discovery <udp port>"
        if (discovery.size() == 2 && discovery[0] == "discovery") {
            udpPort_ = std::stoi(discovery[1]);
        }
    }
    ~DiscoverableBoard() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }
    bool ok() const { return pid_ > 0 && udpPort_ > 0; }
    int tcpPort() const { return tcpPort_; }
    int udpPort() const { return udpPort_; }

  private:
    FILE* pipe_ = nullptr;
    int pid_ = -1;
    int tcpPort_ = 0;
    int udpPort_ = 0;
};

TEST(DiscoveryEndToEnd, FoundBoardIsReachedOnItsReportedTcpPort) {
    ASSERT_TRUE(engine::testing::kLoopbackBroadcast);
    DiscoverableBoard board;
    ASSERT_TRUE(board.ok());

    // The run loop's sequence: clear, create, request, poll while waiting, collect, delete.
    ormcsDelResTCPSettingData();
    ASSERT_EQ(ormcsCreateUDPClient(), 1);
    ASSERT_EQ(ormcsReqTCPSetting(board.udpPort()), 1);
    BoardSearchEntry* list = nullptr;
    int count = 0;
    for (int i = 0; i < 2500 && count == 0; ++i) {
        ormcsRecvProcMiconEX();
        ASSERT_EQ(ormcsGetResTCPSettingData(&list, &count), 1);
        if (count == 0)
            platform::SleepMs(2);
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ormcsDeleteUDPClient(), 0);
    EXPECT_EQ(list[0].ipv4, engine::testing::Loopback(1));
    EXPECT_EQ(list[0].tcpPort, board.tcpPort());
    EXPECT_EQ(std::string(list[0].board.version, 3), "612");

    ComSetting com{};
    com.TYPE = 1;
    com.TCP_IP = list[0].ipv4;
    com.TCP_PORT = list[0].tcpPort;
    ASSERT_EQ(ormcsOpenControlMiconEX(&com), 1);
    ormcsClearResDataControlMiconEX();
    ASSERT_EQ(ormcsReqVerControlMiconEX(100), 1);
    ResponseRecord r{};
    for (int i = 0; i < 2500 && r.versionValid == 0; ++i) {
        ormcsRecvProcMiconEX();
        ormcsGetResDataControlMiconEX(&r);
        if (r.versionValid == 0)
            platform::SleepMs(2);
    }
    EXPECT_EQ(r.versionValid, 1);
    EXPECT_EQ(std::string(r.version, 3), "612");
    ormcsCloseControlMiconEX();
}

}  // namespace
