// The core's notices on their way to the console's output.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace console {

/// Notices come from the core's threads, the run thread above all, and printing them may block:
/// a terminal paused with Ctrl-S, a slow SSH link, a pipe its reader empties late. The run
/// thread must never wait for that, so senders only append under a short lock and the console's
/// loop prints. Bounded: past kCapacity waiting notices, further ones are only counted, so a
/// flood (a remote-setting block under attack) cannot grow the memory while the output is stuck.
class NoticeQueue {
  public:
    static constexpr std::size_t kCapacity = 256;

    /// One notice with the time stamp of its arrival.
    struct Notice {
        std::string stamp;
        std::string text;
    };
    /// What Take() hands over: the notices kept, oldest first, and how many were not kept.
    struct Taken {
        std::vector<Notice> notices;
        std::size_t dropped = 0;
    };

    /// Appends `text` stamped `stamp`; any thread, never waits for the output. True for the
    /// first notice since the last Take(): the caller then wakes the console's loop (once per
    /// burst).
    bool Add(std::string stamp, std::string_view text);
    /// Everything since the last call.
    Taken Take();

  private:
    std::mutex mutex_;
    Taken pending_;
    bool wakeSent_ = false;
};

}  // namespace console
