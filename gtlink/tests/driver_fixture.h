// Shared pieces of the driver tests: a console simulator on 127.0.0.2, a free receive port,
// a status recorder and bounded waits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console_sim.h"
#include "gt_driver.h"
#include "platform/socket.h"
#include "platform/thread.h"

namespace gttest {

inline constexpr in_addr_t kConsole = 0x7F000002;   // 127.0.0.2
inline constexpr in_addr_t kStranger = 0x7F000003;  // 127.0.0.3

/// A UDP port that was free a moment ago.
inline std::uint16_t FreeUdpPort() {
    platform::Socket s = platform::Socket::Udp();
    EXPECT_TRUE(s.Bind(platform::kAnyAddress, 0));
    return s.LocalPort();
}

/// Polls `done` every 20 ms for up to `limitMs`; true once it holds.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (done())
            return true;
        platform::SleepMs(20);
    }
    return done();
}

/// Keeps every status text the driver reports.
class StatusLog {
  public:
    gtlink::Driver::StatusCallback Callback() {
        return [this](const std::string& s) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(s);
        };
    }
    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    std::string last() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_.empty() ? std::string() : texts_.back();
    }
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& t : texts_)
            n += t == text ? 1 : 0;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

/// Console options for a driver listening on `receivePort`: past the loading phase, so records
/// flow at once, and bounded.
inline gtsim::SimOptions ConsoleFor(std::uint16_t receivePort) {
    gtsim::SimOptions o;
    o.bindAddress = kConsole;
    o.replyPort = receivePort;
    o.keyText = std::string(gtlink::kProfileGt7.keyText);
    o.startSeconds = 5.0;
    o.maxPackets = 60 * 60;  // a minute of packets at most
    return o;
}

}  // namespace gttest
