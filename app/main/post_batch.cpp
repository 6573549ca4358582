#include "post_batch.h"

#include <algorithm>
#include <utility>

namespace rigwin {

PostBatch::PostBatch(std::uint64_t restMs, MayWait mayWait)
    : restMs_(restMs), mayWait_(std::move(mayWait)) {}

void PostBatch::WakeLocked() {
    // Called under the lock so that a receiver clearing its wake never gets a call after
    // SetWake({}) returned. The wake only queues a call, so the lock stays short.
    if (woken_ || !wake_)
        return;
    woken_ = true;
    wake_();
}

void PostBatch::Push(const PostedMessage& post) {
    std::lock_guard lock(mutex_);
    pending_.push_back(post);
    if (resting_ && mayWait_ && mayWait_(post.msg))
        return;
    WakeLocked();
}

void PostBatch::SetWake(Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    woken_ = false;
    if (!pending_.empty())
        WakeLocked();
}

std::vector<PostedMessage> PostBatch::Take(std::uint64_t nowMs) {
    std::lock_guard lock(mutex_);
    woken_ = false;
    std::vector<PostedMessage> taken = std::exchange(pending_, {});
    const bool stream = afterRest_ || (lastTakeMs_ && nowMs - *lastTakeMs_ < restMs_);
    afterRest_ = false;
    lastTakeMs_ = nowMs;
    const bool waitable =
        mayWait_ && std::any_of(taken.begin(), taken.end(),
                                [this](const PostedMessage& p) { return mayWait_(p.msg); });
    if (restMs_ > 0 && stream && waitable)
        resting_ = true;
    return taken;
}

bool PostBatch::resting() const {
    std::lock_guard lock(mutex_);
    return resting_;
}

bool PostBatch::EndRest() {
    std::lock_guard lock(mutex_);
    resting_ = false;
    if (pending_.empty())
        return false;
    // The window takes them now: the wake that a later post would send is not needed.
    afterRest_ = true;
    woken_ = true;
    return true;
}

}  // namespace rigwin
