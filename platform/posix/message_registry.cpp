#include "platform/message_registry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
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

MessageQueue::MessageQueue() : ring_(kCapacity), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    handle_ = RegisterTarget([this](uint32_t msg, uintptr_t wparam, intptr_t lparam) {
        return Push({msg, wparam, lparam});
    });
}

MessageQueue::~MessageQueue() {
    UnregisterTarget(handle_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// The descriptor is only written when the queue stops being empty and only read when it
// becomes empty again, both under the queue's lock: a burst of posts costs the poster one
// system call, and the descriptor is readable exactly while there is something to take.
void MessageQueue::SignalHolding() {
    if (wakeFd_ < 0)
        return;
    const uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void MessageQueue::SignalEmpty() {
    if (wakeFd_ < 0)
        return;
    uint64_t count = 0;
    while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool MessageQueue::Push(const Message& m) {
    {
        std::lock_guard lock(mutex_);
        if (count_ == ring_.size()) {
            ++dropped_;
            return false;
        }
        ring_[(head_ + count_) % ring_.size()] = m;
        if (++count_ == 1)
            SignalHolding();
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
    if (--count_ == 0)
        SignalEmpty();
    return true;
}

std::vector<Message> MessageQueue::Drain() {
    std::lock_guard lock(mutex_);
    std::vector<Message> all;
    if (count_ == 0)
        return all;
    all.reserve(count_);
    for (; count_ != 0; --count_) {
        all.push_back(ring_[head_]);
        head_ = (head_ + 1) % ring_.size();
    }
    SignalEmpty();
    return all;
}

size_t MessageQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace platform
