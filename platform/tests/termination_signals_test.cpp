/*
 * Checks that TerminationSignals turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a stop request
 * naming the first signal, and that only one instance may be installed at a time. Destroying an
 * instance must restore the earlier handling of the signals. While an instance is installed, a
 * write to a closed pipe fails with EPIPE instead of ending the process. WaitForConsole must
 * report the stop request and wake for a message posted to a MessageQueue from another thread.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/console_input.h"
#include "platform/message_registry.h"

namespace {

using platform::TerminationSignals;

TEST(TerminationSignalsTest, EachStopSignalBecomesAStopRequestNamingIt) {
    const struct {
        int sig;
        const char* name;
    } cases[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    // Each round installs a fresh instance with no stop request. The instance is destroyed at the
    // end of the round, which lets the next Install succeed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto signals = TerminationSignals::Install();
        ASSERT_TRUE(signals);
        EXPECT_FALSE(signals->StopRequested());
        EXPECT_EQ(signals->StopReason(), "");
        EXPECT_FALSE(platform::WaitForConsole(*signals, false, 0).stopRequested);
        ASSERT_EQ(::raise(c.sig), 0);
        // The wait bounds how long the raised signal may take to be recorded before the reason is
        // read.
        EXPECT_TRUE(signals->WaitForStop(5000));
        EXPECT_EQ(signals->StopReason(), c.name);
        EXPECT_TRUE(platform::WaitForConsole(*signals, false, 0).stopRequested);
    }
}

TEST(TerminationSignalsTest, FirstSignalIsTheReason) {
    auto signals = TerminationSignals::Install();
    ASSERT_TRUE(signals);
    ::raise(SIGHUP);
    ::raise(SIGTERM);
    // The second signal leaves the first one's reason in place.
    EXPECT_EQ(signals->StopReason(), "SIGHUP");
}

TEST(TerminationSignalsTest, OneInstanceAtATime) {
    auto first = TerminationSignals::Install();
    ASSERT_TRUE(first);
    // Install returns an empty handle while another instance lives; resetting the first frees the
    // slot.
    EXPECT_FALSE(TerminationSignals::Install());
    first.reset();
    EXPECT_TRUE(TerminationSignals::Install());
}

std::atomic<int> g_ownHandlerCalls{0};
void OwnHandler(int) {
    ++g_ownHandlerCalls;
}

TEST(TerminationSignalsTest, RemovalRestoresThePreviousHandling) {
    struct sigaction own {
    }, before{};
    own.sa_handler = OwnHandler;
    ::sigemptyset(&own.sa_mask);
    // The test installs its own handler and saves the one before it, so both the takeover and the
    // restore can be observed.
    ASSERT_EQ(::sigaction(SIGHUP, &own, &before), 0);
    {
        auto signals = TerminationSignals::Install();
        ASSERT_TRUE(signals);
        ::raise(SIGHUP);
        EXPECT_TRUE(signals->StopRequested());
        // While the instance is installed, SIGHUP becomes a stop request and the test's handler
        // does not run.
        EXPECT_EQ(g_ownHandlerCalls.load(), 0);
    }
    ::raise(SIGHUP);
    // Destroying the instance put the test's handler back, and it now counts the signal.
    EXPECT_EQ(g_ownHandlerCalls.load(), 1);
    ::sigaction(SIGHUP, &before, nullptr);
}

TEST(TerminationSignalsTest, WritingToAClosedPipeFailsInsteadOfKilling) {
    auto signals = TerminationSignals::Install();
    ASSERT_TRUE(signals);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const char c = 'x';
    EXPECT_EQ(::write(fds[1], &c, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    // The refused write does not count as a stop request.
    EXPECT_FALSE(signals->StopRequested());
}

// The console waits on its input, the signals and its status queue together, without a time-out:
// a message posted from another thread ends the wait.
TEST(ConsoleWaitTest, APostedMessageWakesTheConsoleWait) {
    auto signals = TerminationSignals::Install();
    ASSERT_TRUE(signals);
    platform::MessageQueue queue;
    std::thread poster([&] { platform::PostMessage(queue.handle(), 0x8322, 8, 2); });
    // Bounded only so that a broken wake fails the test instead of hanging it.
    const platform::ConsoleEvents ev =
        platform::WaitForConsole(*signals, false, 60000, queue.wakeDescriptor());
    poster.join();
    // The wake came from the queue, not from a signal, and exactly one message is waiting to be
    // drained.
    EXPECT_TRUE(ev.queueReady);
    EXPECT_FALSE(ev.stopRequested);
    ASSERT_EQ(queue.Drain().size(), 1u);
    // Taken: a wait that must not block sees nothing more.
    EXPECT_FALSE(platform::WaitForConsole(*signals, false, 0, queue.wakeDescriptor()).queueReady);
}

}  // namespace
