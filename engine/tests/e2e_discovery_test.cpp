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

#include "discoverable_board.h"
#include "loopback_board.h"
#include "ormcs/ormcs.h"
#include "platform/thread.h"

namespace {

using board_sim_testing::DiscoverableBoard;

TEST(DiscoveryEndToEnd, FoundBoardIsReachedOnItsReportedTcpPort) {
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
