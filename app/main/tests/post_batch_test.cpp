// The batch between the posting threads and the window: every post arrives in order, a burst
// wakes the window once, and a stream of per-tick status posts rests between batches while
// every other post still wakes the window at once.
#include "post_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace rigwin {
namespace {

constexpr std::uint32_t kTickStatus = 1;  // may wait
constexpr std::uint32_t kCommand = 2;     // never waits

std::vector<std::intptr_t> Params(const std::vector<PostedMessage>& posts) {
    std::vector<std::intptr_t> out;
    for (const PostedMessage& p : posts)
        out.push_back(p.lparam);
    return out;
}

struct Batch {
    explicit Batch(std::uint64_t restMs)
        : batch(restMs, [](std::uint32_t msg) { return msg == kTickStatus; }) {
        batch.SetWake([this] { ++wakes; });
    }
    void Push(std::uint32_t msg, std::intptr_t l) { batch.Push({msg, 0, l}); }
    PostBatch batch;
    std::atomic<int> wakes{0};
};

TEST(PostBatchTest, ABurstFromAnotherThreadWakesOnceAndKeepsEveryPostInOrder) {
    Batch b(100);
    constexpr int kPosts = 600;
    std::thread sender([&] {
        for (int i = 0; i < kPosts; ++i)
            b.Push(i % 2 == 0 ? kTickStatus : kCommand, i);
    });
    sender.join();
    EXPECT_EQ(b.wakes.load(), 1);
    const std::vector<std::intptr_t> got = Params(b.batch.Take(1000));
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
    // A first batch after a quiet spell does not rest: the next post wakes the window at once.
    EXPECT_FALSE(b.batch.resting());
    b.Push(kTickStatus, 1);
    EXPECT_EQ(b.wakes.load(), 2);
}

TEST(PostBatchTest, AStreamOfTickStatusRestsAndEveryOtherPostStillWakesAtOnce) {
    Batch b(100);
    b.Push(kTickStatus, 1);
    b.batch.Take(1000);
    b.Push(kTickStatus, 2);
    ASSERT_EQ(b.wakes.load(), 2);
    b.batch.Take(1010);  // two batches within 100 ms: a stream
    ASSERT_TRUE(b.batch.resting());

    // Tick status waits for the rest's end ...
    b.Push(kTickStatus, 3);
    b.Push(kTickStatus, 4);
    EXPECT_EQ(b.wakes.load(), 2);
    // ... a command does not, and takes the waiting status with it, in order.
    b.Push(kCommand, 5);
    EXPECT_EQ(b.wakes.load(), 3);
    EXPECT_EQ(Params(b.batch.Take(1020)), (std::vector<std::intptr_t>{3, 4, 5}));

    // The rest's end finds new status waiting: the window takes it, and while the stream goes
    // on, the next batch rests again.
    b.Push(kTickStatus, 6);
    EXPECT_EQ(b.wakes.load(), 3);
    ASSERT_TRUE(b.batch.EndRest());
    EXPECT_EQ(Params(b.batch.Take(1110)), (std::vector<std::intptr_t>{6}));
    EXPECT_TRUE(b.batch.resting());

    // The stream stops: the rest ends with nothing waiting and the next post wakes at once.
    EXPECT_FALSE(b.batch.EndRest());
    EXPECT_FALSE(b.batch.resting());
    b.Push(kTickStatus, 7);
    EXPECT_EQ(b.wakes.load(), 4);
}

TEST(PostBatchTest, WithoutARestEveryBurstIsTakenAtOnce) {
    Batch b(0);
    for (std::intptr_t i = 0; i < 5; ++i) {
        b.Push(kTickStatus, i);
        EXPECT_EQ(Params(b.batch.Take(1000)), (std::vector<std::intptr_t>{i}));
        EXPECT_FALSE(b.batch.resting());
    }
    EXPECT_EQ(b.wakes.load(), 5);
}

TEST(PostBatchTest, PostsBeforeTheWakeIsSetWakeTheReceiverOnceItIsSet) {
    PostBatch batch(100, [](std::uint32_t) { return true; });
    batch.Push({kCommand, 0, 1});
    int wakes = 0;
    batch.SetWake([&] { ++wakes; });
    EXPECT_EQ(wakes, 1);
    batch.SetWake({});
    batch.Push({kCommand, 0, 2});  // no receiver: kept, nobody called
    EXPECT_EQ(Params(batch.Take(1000)), (std::vector<std::intptr_t>{1, 2}));
}

}  // namespace
}  // namespace rigwin
