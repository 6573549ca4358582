/*
 * Tests posting small messages to targets by handle. A MessageQueue owns a handle that PostMessage
 * fills from any thread, holding at most kCapacity messages. Its owner takes them in order through
 * WaitOne or Drain, and it has a descriptor that can be polled. RegisterTarget takes a post
 * function instead, and no delivery may happen once UnregisterTarget has returned, even while
 * other threads post.
 */
#include "platform/message_registry.h"

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace platform {
namespace {

TEST(MessageRegistry, PostReachesOwnerThreadAndFailsAfterRemoval) {
    std::atomic<TargetHandle> handle{0};
    std::atomic<bool> received{false};
    Message got;
    std::thread::id receiver;
    std::thread owner([&] {
        MessageQueue queue;
        handle = queue.handle();
        if (queue.WaitOne(got, 10000)) {
            receiver = std::this_thread::get_id();
            received = true;
        }
    });
    // Waits up to about a second for the owner thread to publish its handle; 0 means not yet.
    for (int i = 0; i < 1000 && handle == 0; ++i)
        SleepMs(1);
    ASSERT_NE(handle.load(), 0u);
    EXPECT_TRUE(PostMessage(handle, 0x8001, 7, -3));
    std::thread::id ownerId = owner.get_id();
    // Joining the owner also destroys its queue, which the later posts rely on.
    owner.join();
    ASSERT_TRUE(received);
    EXPECT_EQ(receiver, ownerId);
    EXPECT_EQ(got.msg, 0x8001u);
    EXPECT_EQ(got.wparam, 7u);
    EXPECT_EQ(got.lparam, -3);

    // The queue is gone with its thread: posting behaves like posting to a destroyed window.
    EXPECT_FALSE(PostMessage(handle, 1, 0, 0));
    EXPECT_FALSE(PostMessage(0, 1, 0, 0));
    // Handle 0 is never valid, and registering no function yields 0.
    EXPECT_EQ(RegisterTarget(nullptr), 0u);
}

TEST(MessageRegistry, QueueKeepsOrderAndDrains) {
    MessageQueue queue;
    for (uint32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(PostMessage(queue.handle(), i, i, 0));
    Message m;
    // A timeout of 0 takes a waiting message without blocking and returns false on an empty queue.
    ASSERT_TRUE(queue.WaitOne(m, 0));
    EXPECT_EQ(m.msg, 1u);
    auto rest = queue.Drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].msg, 2u);
    EXPECT_EQ(rest[1].msg, 3u);
    EXPECT_FALSE(queue.WaitOne(m, 0));
}

// A stalled owner cannot make the queue grow: past its capacity posts are refused - the
// poster is told, the queue counts them - and what was queued stays in order across the ring's
// wrap-around. Room made by the owner is usable again at once.
TEST(MessageRegistry, FullQueueRefusesPostsAndKeepsOrderAcrossWrapAround) {
    MessageQueue queue;
    for (uint32_t i = 0; i < MessageQueue::kCapacity; ++i)
        ASSERT_TRUE(PostMessage(queue.handle(), i, 0, 0)) << i;
    const uint32_t extra = 5;
    for (uint32_t i = 0; i < extra; ++i)
        EXPECT_FALSE(PostMessage(queue.handle(), 50000 + i, 0, 0)) << "the queue is full";
    EXPECT_EQ(queue.dropped(), extra);
    Message m;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.WaitOne(m, 0));
        EXPECT_EQ(m.msg, i);
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(PostMessage(queue.handle(), 100000 + i, 0, 0));
    EXPECT_FALSE(PostMessage(queue.handle(), 100003, 0, 0));
    // Taking 3 messages made room for exactly 3 posts, so the fourth is refused and dropped goes
    // from 5 to 6.
    EXPECT_EQ(queue.dropped(), extra + 1);
    auto rest = queue.Drain();
    ASSERT_EQ(rest.size(), MessageQueue::kCapacity);
    EXPECT_EQ(rest.front().msg, 3u);
    // Messages 3 to kCapacity-1 fill indices 0 to kCapacity-4, and the three posts made after the
    // wrap-around follow them.
    EXPECT_EQ(rest[MessageQueue::kCapacity - 4].msg, MessageQueue::kCapacity - 1);
    EXPECT_EQ(rest.back().msg, 100002u);
    EXPECT_FALSE(queue.WaitOne(m, 0));
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes this a check, not a wait.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// The wake descriptor is readable exactly while messages wait, however they are taken.
TEST(MessageRegistry, WakeDescriptorIsReadableWhileMessagesWait) {
    MessageQueue queue;
    const int fd = queue.wakeDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd)) << "empty";
    ASSERT_TRUE(PostMessage(queue.handle(), 1, 0, 0));
    ASSERT_TRUE(PostMessage(queue.handle(), 2, 0, 0));
    EXPECT_TRUE(Readable(fd));
    Message m;
    ASSERT_TRUE(queue.WaitOne(m, 0));
    EXPECT_TRUE(Readable(fd)) << "one still waits";
    ASSERT_TRUE(queue.WaitOne(m, 0));
    EXPECT_FALSE(Readable(fd)) << "the last one taken";
    ASSERT_TRUE(PostMessage(queue.handle(), 3, 0, 0));
    EXPECT_TRUE(Readable(fd)) << "readable again";
    EXPECT_EQ(queue.Drain().size(), 1u);
    EXPECT_FALSE(Readable(fd)) << "drained";
    EXPECT_TRUE(queue.Drain().empty());
    EXPECT_FALSE(Readable(fd));
}

TEST(MessageRegistry, NoDeliveryAfterUnregisterReturnsWhilePostersRun) {
    std::atomic<int> calls{0};
    TargetHandle h = RegisterTarget([&](uint32_t, uintptr_t, intptr_t) {
        calls.fetch_add(1);
        // The yield widens the window in which a post is still inside the function when
        // UnregisterTarget is called.
        std::this_thread::yield();
        return true;
    });
    std::atomic<bool> stop{false};
    std::atomic<int> okAfter{0};
    std::atomic<bool> removed{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 200000 && !stop; ++i) {
                // Read the flag first: only a post that starts after removal must fail.
                bool after = removed.load();
                bool ok = PostMessage(h, 1, 0, 0);
                if (ok && after)
                    okAfter.fetch_add(1);
            }
        });
    }
    // Lets the posters make up to 100 calls, waiting at most about a second, so that removal
    // happens mid-traffic.
    for (int i = 0; i < 1000 && calls < 100; ++i)
        SleepMs(1);
    UnregisterTarget(h);
    int atRemoval = calls.load();
    removed = true;
    // A post still running the function after UnregisterTarget returned would raise calls during
    // this pause.
    SleepMs(20);
    int later = calls.load();
    stop = true;
    for (auto& p : posters)
        p.join();
    EXPECT_GT(atRemoval, 0);
    EXPECT_EQ(later, atRemoval) << "the post function ran after UnregisterTarget returned";
    // okAfter counts posts that both began after removal was flagged and reported success.
    EXPECT_EQ(okAfter.load(), 0);
    UnregisterTarget(h);  // twice is harmless
}

}  // namespace
}  // namespace platform
