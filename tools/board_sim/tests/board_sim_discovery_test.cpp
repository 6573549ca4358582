// End to end: several board_sim processes share one search port, and one broadcast search on
// loopback lists every one of them with its own TCP port and version.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "discoverable_board.h"
#include "ormcs/ormcs.h"
#include "platform/thread.h"

namespace {

using board_sim_testing::DiscoverableBoard;

TEST(BoardSimDiscovery, ThreeSimulatorsOnOneSearchPortAreAllListed) {
    // The first takes a free port; the others join it there, which address reuse allows.
    std::vector<std::unique_ptr<DiscoverableBoard>> boards;
    boards.push_back(std::make_unique<DiscoverableBoard>("601", 0));
    ASSERT_TRUE(boards[0]->ok());
    const int searchPort = boards[0]->udpPort();
    for (const char* version : {"602", "603"}) {
        boards.push_back(std::make_unique<DiscoverableBoard>(version, searchPort));
        ASSERT_TRUE(boards.back()->ok()) << "board " << version << " could not share the port";
        EXPECT_EQ(boards.back()->udpPort(), searchPort);
    }

    ormcsDelResTCPSettingData();
    ASSERT_EQ(ormcsCreateUDPClient(), 1);
    ASSERT_EQ(ormcsReqTCPSetting(searchPort), 1);
    BoardSearchEntry* list = nullptr;
    int count = 0;
    for (int i = 0; i < 2500 && count < 3; ++i) {
        ormcsRecvProcMiconEX();
        ASSERT_EQ(ormcsGetResTCPSettingData(&list, &count), 1);
        if (count < 3)
            platform::SleepMs(2);
    }
    // Late duplicates would show up here too: give them a moment, then expect exactly three.
    platform::SleepMs(50);
    ASSERT_EQ(ormcsGetResTCPSettingData(&list, &count), 1);
    EXPECT_EQ(ormcsDeleteUDPClient(), 0);
    ASSERT_EQ(count, 3);

    std::set<std::pair<int, std::string>> found;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].ipv4, (127u << 24) | 1u) << "loopback sender";
        found.emplace(list[i].tcpPort, std::string(list[i].board.version, 3));
    }
    const std::set<std::pair<int, std::string>> want = {{boards[0]->tcpPort(), "601"},
                                                        {boards[1]->tcpPort(), "602"},
                                                        {boards[2]->tcpPort(), "603"}};
    EXPECT_EQ(found, want);
    ormcsDelResTCPSettingData();
}

}  // namespace
