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

#include "ormcs/ormcs.h"
#include "platform/thread.h"

namespace {

// Broadcasts of this program stay on loopback even when it is started without CTest.
const bool kLoopbackBroadcast = [] {
    ::setenv("ORMCS_BROADCAST_ADDR", "127.255.255.255", 1);
    return true;
}();

std::vector<std::string> Words(const char* line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// board_sim on an ephemeral TCP port answering the search on `udpPort` (0 = a free one), as a
// child process ended when the object goes.
class DiscoverableBoard {
  public:
    DiscoverableBoard(const std::string& version, int udpPort) {
        const std::string cmd = "exec '" RIG_BIN_DIR
                                "/board_sim' --tcp --port 0 --discovery-port " +
                                std::to_string(udpPort) + " --version " + version +
                                " --out /dev/null --max-seconds 60 < /dev/null";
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
        if (discovery.size() == 2 && discovery[0] == "discovery")
            udpPort_ = std::stoi(discovery[1]);
    }
    ~DiscoverableBoard() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }
    DiscoverableBoard(const DiscoverableBoard&) = delete;
    DiscoverableBoard& operator=(const DiscoverableBoard&) = delete;

    bool ok() const { return pid_ > 0 && udpPort_ > 0; }
    int tcpPort() const { return tcpPort_; }
    int udpPort() const { return udpPort_; }

  private:
    FILE* pipe_ = nullptr;
    int pid_ = -1;
    int tcpPort_ = 0;
    int udpPort_ = 0;
};

TEST(BoardSimDiscovery, ThreeSimulatorsOnOneSearchPortAreAllListed) {
    ASSERT_TRUE(kLoopbackBroadcast);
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
