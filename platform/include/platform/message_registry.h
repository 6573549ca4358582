#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

/// Identifies a message target; 0 means none.
using TargetHandle = std::uintptr_t;

/// How a target queues a posted message onto its own thread. Returns false when the target
/// cannot take it (its queue is full).
using PostFunction = std::function<bool(uint32_t msg, uintptr_t wparam, intptr_t lparam)>;

/// Registers a target and returns its handle. Handles are never reused in one process.
TargetHandle RegisterTarget(PostFunction post);

/// Removes a target. When this returns, no call of its post function is running or will start.
/// Must not be called from inside that target's own post function, and a post function must
/// not post to its own target (both would wait for themselves). A module that registers
/// targets removes them before it is unloaded.
void UnregisterTarget(TargetHandle handle);

/// Hands a message to a target's post function. Returns false when the message was not
/// queued: the handle is unknown or already removed (as posting to a destroyed window fails),
/// or the target refused it because its queue is full. A false result means the message is
/// lost; a caller that hands over ownership with it (a pointer in `lparam`) still owns it.
bool PostMessage(TargetHandle handle, uint32_t msg, uintptr_t wparam, intptr_t lparam);

/// One posted message.
struct Message {
    uint32_t msg = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

/// A message target for owners without a window: posts are queued here and taken by the
/// owner's thread. Registers itself on construction and unregisters on destruction.
class MessageQueue {
  public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    /// The handle to post to.
    TargetHandle handle() const { return handle_; }

    /// Takes the oldest message, waiting up to `timeoutMs` (0: do not wait).
    bool WaitOne(Message& out, int timeoutMs);

    /// Takes every queued message.
    std::vector<Message> Drain();

    /// A descriptor that polls readable exactly while the queue holds messages, so that the
    /// owner can sleep on its other inputs and the queue together (poll() without a time-out)
    /// instead of looking at the queue on a timer. Taking the last message makes it unreadable
    /// again; the owner never reads it. -1 when the system could not make one (then wait with
    /// a time-out).
    int wakeDescriptor() const { return wakeFd_; }

    /// How many messages the queue holds at most, as a window's message queue has a quota.
    static constexpr size_t kCapacity = 10000;

    /// Messages refused because the queue was full (the owner stopped taking them); each
    /// refusal also made its PostMessage return false.
    size_t dropped() const;

  private:
    bool Push(const Message& m);
    // Under mutex_: the descriptor follows the queue from empty to holding messages and back.
    void SignalHolding();
    void SignalEmpty();

    // A ring of fixed size, allocated once: posting never allocates, so a time-critical
    // thread can post status without touching the heap, and a stalled owner cannot make the
    // queue grow without bound.
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Message> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    size_t dropped_ = 0;
    int wakeFd_ = -1;  // counter, non-zero while messages are queued
    TargetHandle handle_ = 0;
};

}  // namespace platform
