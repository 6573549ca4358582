// Programs started without a shell: arguments arrive as given, exit codes and signals come back,
// and the end can be watched from an event loop through the exit descriptor.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {

using platform::ChildProcess;

TEST(ChildProcessTest, ArgumentsArriveVerbatimAndTheExitCodeComesBack) {
    // $# counts the arguments after the script name: shell syntax inside them is not run.
    auto child =
        ChildProcess::Start("/bin/sh", {"-c", "exit $#", "name", "a;exit 9", "$(false) b"});
    ASSERT_TRUE(child.has_value());
    EXPECT_GT(child->pid(), 0);
    EXPECT_EQ(child->Wait(), 2);
    EXPECT_EQ(child->Wait(), 2);  // collected once, answered again
}

TEST(ChildProcessTest, ExitDescriptorTurnsReadableWhenTheProgramEnds) {
    auto child = ChildProcess::Start("/bin/sh", {"-c", "exit 5"});
    ASSERT_TRUE(child.has_value());
    ASSERT_GE(child->exitDescriptor(), 0);
    pollfd p{child->exitDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    int code = -1;
    EXPECT_TRUE(child->TryWait(&code));
    EXPECT_EQ(code, 5);
}

TEST(ChildProcessTest, TryWaitIsFalseWhileTheProgramRuns) {
    auto child = ChildProcess::Start("/bin/sleep", {"30"});
    ASSERT_TRUE(child.has_value());
    pollfd p{child->exitDescriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0);
    EXPECT_FALSE(child->TryWait());
    ::kill(child->pid(), SIGTERM);
    EXPECT_EQ(child->Wait(), 128 + SIGTERM);
}

TEST(ChildProcessTest, ChildGetsDefaultSignalHandlingEvenWhenThisProcessIgnoresSigpipe) {
    struct sigaction old {};
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ign, &old);
    // A shell cannot undo a signal ignored at its start, so an inherited SIG_IGN would let it
    // survive and exit 0.
    auto child = ChildProcess::Start("/bin/sh", {"-c", "kill -PIPE $$; exit 0"});
    ::sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->Wait(), 128 + SIGPIPE);
}

TEST(ChildProcessTest, MissingProgramIsReportedNotStarted) {
    std::string error;
    auto child = ChildProcess::Start("/nonexistent/program", {}, &error);
    EXPECT_FALSE(child.has_value());
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);
}

}  // namespace
