#include "platform/message_registry.h"

#include <memory>
#include <shared_mutex>

#include "process_state.h"

namespace platform {
namespace detail {

struct Target {
    PostFunction post;
    // Posts hold it shared while they call `post`; removal takes it exclusively, so once
    // removal returns no call is running and `alive` stops any later one.
    std::shared_mutex calls;
    bool alive = true;
};

}  // namespace detail

using detail::Target;

TargetHandle RegisterTarget(PostFunction post) {
    if (!post)
        return 0;
    auto target = std::make_shared<Target>();
    target->post = std::move(post);
    detail::ProcessState& r = detail::TheProcessState();
    std::lock_guard lock(r.registryMutex);
    TargetHandle h = r.nextHandle++;
    r.targets.emplace(h, std::move(target));
    return h;
}

void UnregisterTarget(TargetHandle handle) {
    std::shared_ptr<Target> target;
    {
        detail::ProcessState& r = detail::TheProcessState();
        std::lock_guard lock(r.registryMutex);
        auto it = r.targets.find(handle);
        if (it == r.targets.end())
            return;
        target = std::move(it->second);
        r.targets.erase(it);
    }
    std::unique_lock calls(target->calls);
    target->alive = false;
}

bool PostMessage(TargetHandle handle, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    std::shared_ptr<Target> target;
    {
        detail::ProcessState& r = detail::TheProcessState();
        std::lock_guard lock(r.registryMutex);
        auto it = r.targets.find(handle);
        if (it == r.targets.end())
            return false;
        target = it->second;
    }
    std::shared_lock calls(target->calls);
    if (!target->alive)
        return false;
    return target->post(msg, wparam, lparam);
}

MessageQueue::MessageQueue() : ring_(kCapacity) {
    handle_ = RegisterTarget([this](uint32_t msg, uintptr_t wparam, intptr_t lparam) {
        return Push({msg, wparam, lparam});
    });
}

MessageQueue::~MessageQueue() {
    UnregisterTarget(handle_);
}

bool MessageQueue::Push(const Message& m) {
    {
        std::lock_guard lock(mutex_);
        if (count_ == ring_.size()) {
            ++dropped_;
            return false;
        }
        ring_[(head_ + count_) % ring_.size()] = m;
        ++count_;
    }
    ready_.notify_one();
    return true;
}

bool MessageQueue::WaitOne(Message& out, int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                         [this] { return count_ != 0; }))
        return false;
    out = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return true;
}

std::vector<Message> MessageQueue::Drain() {
    std::lock_guard lock(mutex_);
    std::vector<Message> all;
    all.reserve(count_);
    for (; count_ != 0; --count_) {
        all.push_back(ring_[head_]);
        head_ = (head_ + 1) % ring_.size();
    }
    return all;
}

size_t MessageQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace platform
