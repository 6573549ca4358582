// The keyboard reader's thread, fed raw input_event records through pipes (no keyboard device
// or uinput is needed, so this runs anywhere).
#include "platform/keyboard_input.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

/// Events the reading thread delivered, waited for from the test thread.
class Collected {
  public:
    KeyboardInput::Handler Handler() {
        return [this](const KeyEvent& e) {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
            cv_.notify_all();
        };
    }
    /// Waits (bounded) until `n` events arrived; returns what arrived.
    std::vector<KeyEvent> WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= n; });
        return events_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<KeyEvent> events_;
};

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        if (write >= 0)
            ::close(write);
    }
    void CloseWriter() {
        ::close(write);
        write = -1;
    }
};

std::vector<unsigned char> Records(std::initializer_list<std::pair<int, int>> keys) {
    std::vector<unsigned char> bytes;
    for (const auto& [code, value] : keys) {
        for (const input_event ev : {input_event{{}, EV_KEY, static_cast<__u16>(code), value},
                                     input_event{{}, EV_SYN, SYN_REPORT, 0}}) {
            const auto* p = reinterpret_cast<const unsigned char*>(&ev);
            bytes.insert(bytes.end(), p, p + sizeof ev);
        }
    }
    return bytes;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

class KeyboardInputStreamTest : public ::testing::Test {
  protected:
    // A write to a pipe whose reader is closed must fail with EPIPE, not end the test.
    void SetUp() override { old_ = ::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { ::signal(SIGPIPE, old_); }
    void (*old_)(int) = nullptr;
};

TEST_F(KeyboardInputStreamTest, EventsThroughAPipeReachTheHandlerUntilStop) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    Collected got;
    KeyboardInput input;
    ASSERT_TRUE(input.StartOnStreams(got.Handler(), {pipe.read}));
    EXPECT_TRUE(input.Running());

    // Alt+F12 down and up, a mouse button (no virtual key), and a record split across writes.
    const std::vector<unsigned char> bytes =
        Records({{KEY_LEFTALT, 1}, {KEY_F12, 1}, {BTN_LEFT, 1}, {KEY_F12, 0}, {KEY_LEFTALT, 0}});
    const size_t split = bytes.size() - sizeof(input_event) - 5;
    ASSERT_TRUE(WriteAll(pipe.write, bytes.data(), split));
    got.WaitFor(3);
    ASSERT_TRUE(WriteAll(pipe.write, bytes.data() + split, bytes.size() - split));
    const std::vector<KeyEvent> events = got.WaitFor(4);
    ASSERT_EQ(events.size(), 4u);
    const KeyEvent expected[] = {{0xA4, kKeyFlagAltDown},  // left Alt
                                 {kVirtualKeyF12, kKeyFlagAltDown},
                                 {kVirtualKeyF12, kKeyFlagAltDown | kKeyFlagUp},
                                 {0xA4, kKeyFlagUp}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].virtualKey, expected[i].virtualKey) << i;
        EXPECT_EQ(events[i].flags, expected[i].flags) << i;
    }

    // Stop ends the thread and closes the stream: the writer sees its reader gone.
    EXPECT_TRUE(input.Stop());
    EXPECT_FALSE(input.Running());
    const std::vector<unsigned char> more = Records({{KEY_F9, 1}});
    EXPECT_EQ(::write(pipe.write, more.data(), more.size()), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(got.Count(), 4u);
    EXPECT_FALSE(input.Stop()) << "nothing left to stop";
}

TEST_F(KeyboardInputStreamTest, AStreamThatEndsIsDroppedWhileTheOthersAreStillRead) {
    Pipe first, second;
    Collected got;
    KeyboardInput input;
    ASSERT_TRUE(input.StartOnStreams(got.Handler(), {first.read, second.read}));
    const std::vector<unsigned char> f9 = Records({{KEY_F9, 1}});
    ASSERT_TRUE(WriteAll(first.write, f9.data(), f9.size()));
    first.CloseWriter();  // its last event is still delivered
    ASSERT_EQ(got.WaitFor(1).size(), 1u);
    const std::vector<unsigned char> shift = Records({{KEY_RIGHTSHIFT, 1}});
    ASSERT_TRUE(WriteAll(second.write, shift.data(), shift.size()));
    const std::vector<KeyEvent> events = got.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].virtualKey, kVirtualKeyF9);
    EXPECT_EQ(events[1].virtualKey, kVirtualKeyRightShift);
    EXPECT_TRUE(input.Running());
    EXPECT_TRUE(input.Stop());
}

TEST_F(KeyboardInputStreamTest, StopWhileIdleAndStartAgain) {
    KeyboardInput input;
    EXPECT_FALSE(input.StartOnStreams([](const KeyEvent&) {}, {}));
    EXPECT_FALSE(input.Running());
    for (int round = 0; round < 3; ++round) {
        Pipe pipe;
        Collected got;
        ASSERT_TRUE(input.StartOnStreams(got.Handler(), {pipe.read})) << round;
        // Nothing is written: the thread waits in poll and must still stop at once.
        EXPECT_TRUE(input.Stop()) << round;
        EXPECT_FALSE(input.Running());
    }
    // Starting while running replaces the old streams.
    Pipe a, b;
    Collected gotA, gotB;
    ASSERT_TRUE(input.StartOnStreams(gotA.Handler(), {a.read}));
    ASSERT_TRUE(input.StartOnStreams(gotB.Handler(), {b.read}));
    const std::vector<unsigned char> key = Records({{KEY_A, 1}});
    EXPECT_EQ(::write(a.write, key.data(), key.size()), -1) << "the first stream was closed";
    ASSERT_TRUE(WriteAll(b.write, key.data(), key.size()));
    ASSERT_EQ(gotB.WaitFor(1).size(), 1u);
    EXPECT_EQ(gotA.Count(), 0u);
    // The destructor stops the thread.
}

}  // namespace
}  // namespace platform
