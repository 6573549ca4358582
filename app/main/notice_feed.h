/// @file notice_feed.h
/// @brief Hands the core's notices from any thread to the window: the senders only append to a
/// list and ask for one wake-up per burst; the window takes the whole list on its own thread.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rigwin {

/// One notice as it was reported: when (wall-clock time, shown as local time) and what.
struct Notice {
    std::chrono::system_clock::time_point at;
    std::string text;
};

/// Notices from the run, save and hook threads on their way to the window. Every notice is
/// kept, in the order of Add(); no sender ever waits for the window, only for the short lock
/// around the list.
class NoticeFeed {
  public:
    /// Asks the receiver to call Take() on its own thread; must not block (a queued call).
    using Wake = std::function<void()>;

    /// Appends a notice stamped with the current time; any thread. The first notice after a
    /// Take() calls the wake, the ones after it in the same burst do not.
    void Add(std::string_view text);
    /// Appends a notice with its own time stamp (tests, notices that carry their time).
    void Add(std::string_view text, std::chrono::system_clock::time_point at);

    /// Sets (or, with an empty function, clears) the wake. Notices already waiting wake the new
    /// receiver at once. A receiver that goes away clears its wake first.
    void SetWake(Wake wake);

    /// Every notice added since the last call, oldest first.
    std::vector<Notice> Take();

  private:
    std::mutex mutex_;
    std::vector<Notice> pending_;
    Wake wake_;
    bool woken_ = false;  ///< a wake went out and its Take() has not come yet
};

}  // namespace rigwin
