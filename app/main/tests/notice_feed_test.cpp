// The notice feed between the core's threads and the window: every notice arrives, in order,
// and a burst asks for one wake-up only.
#include "notice_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace rigwin {
namespace {

// The sender thread is joined before anything is checked, so all 500 Add calls have finished; a
// single wake for them shows a burst asks for one wake-up while nothing has been taken.
TEST(NoticeFeedTest, ABurstFromAnotherThreadWakesOnceAndKeepsEveryNoticeInOrder) {
    NoticeFeed feed;
    std::atomic<int> wakes{0};
    // The counter is atomic because the wake is called on the sender thread, not on the test's own
    // thread.
    feed.SetWake([&] { ++wakes; });
    constexpr int kNotices = 500;
    std::thread sender([&] {
        for (int i = 0; i < kNotices; ++i)
            feed.Add("notice " + std::to_string(i));
    });
    sender.join();
    EXPECT_EQ(wakes.load(), 1);
    const std::vector<Notice> got = feed.Take();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kNotices));
    for (int i = 0; i < kNotices; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)].text, "notice " + std::to_string(i));
    // Take drains the feed, so a second Take with nothing added in between returns an empty list.
    EXPECT_TRUE(feed.Take().empty());

    // Once taken, the next notice starts a new burst.
    feed.Add("later");
    // After the drain, one Add counts as a new burst, so the count goes from 1 to 2.
    EXPECT_EQ(wakes.load(), 2);
}

// The four senders interleave in any order, so only the order within each sender is checked.
TEST(NoticeFeedTest, SeveralSendersEachKeepTheirOrder) {
    NoticeFeed feed;
    std::atomic<int> wakes{0};
    feed.SetWake([&] { ++wakes; });
    constexpr int kSenders = 4, kEach = 200;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        // s is captured by value because each thread needs its own sender number; feed is shared
        // by reference.
        senders.emplace_back([&feed, s] {
            for (int i = 0; i < kEach; ++i)
                feed.Add(std::to_string(s) + " " + std::to_string(i));
        });
    }
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(wakes.load(), 1);
    // next[s] is the index expected next from sender s; after "2 0" and "2 1" have been seen,
    // next[2] is 2.
    std::vector<int> next(kSenders, 0);
    const std::vector<Notice> got = feed.Take();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kSenders * kEach));
    for (const Notice& n : got) {
        // The sender is read from the first character, which works only while kSenders stays below
        // 10.
        const int s = n.text[0] - '0';
        ASSERT_GE(s, 0);
        ASSERT_LT(s, kSenders);
        EXPECT_EQ(n.text,
                  std::to_string(s) + " " + std::to_string(next[static_cast<std::size_t>(s)]++));
    }
}

// A notice added before any wake is set is kept, and setting a wake while notices wait calls it at
// once.
TEST(NoticeFeedTest, NoticesWaitForTheReceiverAndAClearedWakeIsNeverCalled) {
    NoticeFeed feed;
    feed.Add("before the window");
    int wakes = 0;
    feed.SetWake([&] { ++wakes; });
    EXPECT_EQ(wakes, 1) << "notices that waited wake the new receiver at once";
    // An empty function clears the wake: the next Add is still stored, but nobody is called.
    feed.SetWake({});
    feed.Add("after the window");
    EXPECT_EQ(wakes, 1);
    const std::vector<Notice> got = feed.Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "before the window");
    EXPECT_EQ(got[1].text, "after the window");
    // EXPECT_LE rather than EXPECT_LT, since two quick Adds may get the same time.
    EXPECT_LE(got[0].at, got[1].at);
}

}  // namespace
}  // namespace rigwin
