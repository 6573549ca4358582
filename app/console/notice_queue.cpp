/*
 * Add() appends under the mutex and asks for one wake per burst; the loop's Take() swaps out the
 * backlog and rearms that wake.
 */
#include "notice_queue.h"

#include <utility>

namespace console {

bool NoticeQueue::Add(std::string stamp, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (pending_.notices.size() < kCapacity)
        pending_.notices.push_back({std::move(stamp), std::string(text)});
    else
        ++pending_.dropped;
    // A notice dropped at capacity still returns true when it is the first one since Take().
    return !std::exchange(wakeSent_, true);
}

NoticeQueue::Taken NoticeQueue::Take() {
    std::lock_guard lock(mutex_);
    wakeSent_ = false;
    return std::exchange(pending_, Taken{});
}

}  // namespace console
