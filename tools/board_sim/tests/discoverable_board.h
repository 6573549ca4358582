#pragma once

// A board_sim process on an ephemeral TCP port that answers the network search, for end-to-end
// discovery tests. The process ends when the object goes.
#include <signal.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace board_sim_testing {

class DiscoverableBoard {
  public:
    /// Starts the simulator with firmware version `version`, answering the search on `udpPort`
    /// (0: a free port, which udpPort() then reports).
    explicit DiscoverableBoard(const std::string& version = "612", int udpPort = 0) {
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
    static std::vector<std::string> Words(const char* line) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        return words;
    }

    FILE* pipe_ = nullptr;
    int pid_ = -1;
    int tcpPort_ = 0;
    int udpPort_ = 0;
};

}  // namespace board_sim_testing
