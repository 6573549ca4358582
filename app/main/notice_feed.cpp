#include "notice_feed.h"

#include <utility>

namespace rigwin {

void NoticeFeed::Add(std::string_view text) {
    Add(text, std::chrono::system_clock::now());
}

void NoticeFeed::Add(std::string_view text, std::chrono::system_clock::time_point at) {
    std::lock_guard lock(mutex_);
    pending_.push_back({at, std::string(text)});
    // The wake is called under the lock so that a receiver clearing its wake never gets a call
    // after SetWake({}) returned. It only queues a call, so the lock stays short.
    if (!woken_ && wake_) {
        woken_ = true;
        wake_();
    }
}

void NoticeFeed::SetWake(Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    woken_ = false;
    if (!pending_.empty() && wake_) {
        woken_ = true;
        wake_();
    }
}

std::vector<Notice> NoticeFeed::Take() {
    std::lock_guard lock(mutex_);
    woken_ = false;
    return std::exchange(pending_, {});
}

}  // namespace rigwin
