// A failed link open keeps its result code (0) and says why through
// ormcsGetOpenErrorControlMiconEX: the device or address tried, the OS error and the usual
// remedy. Real parts only: missing device paths, a pseudo-terminal held by another open, a
// pseudo-terminal opened by an unprivileged child, a closed loopback TCP port.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "ormcs/ormcs.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_port.h"
#include "platform/tcp_stream.h"

namespace {

std::string OpenError() {
    char text[512];
    const int length = ormcsGetOpenErrorControlMiconEX(text, sizeof text);
    EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
    return text;
}

ComSetting Serial(int port) {
    ComSetting c{};
    c.TYPE = kComTypeSerial;
    c.BOUDRATE = 250000;
    c.PORT = port;
    return c;
}

class OpenErrorTest : public ::testing::Test {
  protected:
    void TearDown() override {
        ormcsCloseControlMiconEX();
        ::unsetenv("ORMCS_SERIAL_PORTS");
    }
};

TEST_F(OpenErrorTest, SerialFailuresNameTheDeviceTheOsErrorAndTheFix) {
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);
    const std::string busy = pty->devicePath();
    auto holder = platform::SerialPort::Open(busy, 250000);  // another program has it
    ASSERT_TRUE(holder);
    const std::string env = "/dev/rig_missing_a," + busy + ",/dev/rig_missing_b";
    ::setenv("ORMCS_SERIAL_PORTS", env.c_str(), 1);

    const std::string missing =
        "/dev/rig_missing_a: No such file or directory (is the controller plugged in and "
        "powered?)";
    const std::string inUse = busy +
                              ": in use by another program (close it: a serial terminal, a modem "
                              "manager or another copy of this program)";
    const struct {
        int port;
        std::string reason;
    } cases[] = {
        {1, missing},
        {2, inUse},
        // A port past the candidate list has no device to name; the caller explains that.
        {9, ""},
        // The search tries every candidate and reports each.
        {0, missing + "; " + inUse + "; /dev/rig_missing_b" + missing.substr(18)},
    };
    for (const auto& c : cases) {
        const ComSetting com = Serial(c.port);
        EXPECT_EQ(ormcsOpenControlMiconEX(&com), 0) << c.port;
        EXPECT_EQ(OpenError(), c.reason) << "port " << c.port;
    }

    // A cut copy stays terminated and the length still tells the whole reason.
    char small[8];
    EXPECT_EQ(ormcsGetOpenErrorControlMiconEX(small, sizeof small),
              static_cast<int>(cases[3].reason.size()));
    EXPECT_EQ(std::string(small), cases[3].reason.substr(0, 7));
    EXPECT_EQ(ormcsGetOpenErrorControlMiconEX(nullptr, 0),
              static_cast<int>(cases[3].reason.size()));

    // Once the port is free the same open succeeds and the reason is gone.
    holder.reset();
    const ComSetting second = Serial(2);
    EXPECT_EQ(ormcsOpenControlMiconEX(&second), 1);
    EXPECT_EQ(OpenError(), "");
}

TEST_F(OpenErrorTest, PermissionDeniedPointsAtTheDialoutGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to drop to an unprivileged user";
    auto pty = platform::PseudoTerminal::Create();
    ASSERT_TRUE(pty);
    // The device belongs to root (group tty, no access for others): an ordinary user that is
    // not in the device's group may not open it.
    ::setenv("ORMCS_SERIAL_PORTS", pty->devicePath().c_str(), 1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const ComSetting com = Serial(1);
        const int opened = ormcsOpenControlMiconEX(&com);
        char text[512];
        ormcsGetOpenErrorControlMiconEX(text, sizeof text);
        const std::string out = std::to_string(opened) + "|" + text;
        const bool written =
            ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(got, "0|" + pty->devicePath() +
                       ": Permission denied (add this user to the dialout group: sudo usermod "
                       "-aG dialout $USER, then log in again)");
}

TEST_F(OpenErrorTest, TcpFailuresNameTheAddressAndTheOsError) {
    // A port that was just free on loopback: nothing listens there any more.
    std::uint16_t closedPort = 0;
    {
        auto listener = platform::TcpListener::Listen(0x7F000001u, 0);
        ASSERT_TRUE(listener);
        closedPort = listener->port();
    }
    const struct {
        int port;
        std::string reason;
    } cases[] = {
        {closedPort, "127.0.0.1:" + std::to_string(closedPort) +
                         ": Connection refused (nothing listens on that port: is the controller "
                         "on, and is the port right?)"},
        {70000, "TCP port 70000 is not a port number (1-65535)"},
    };
    for (const auto& c : cases) {
        ComSetting com{};
        com.TYPE = kComTypeTcp;
        com.TCP_IP = 0x7F000001u;
        com.TCP_PORT = c.port;
        EXPECT_EQ(ormcsOpenControlMiconEX(&com), 0);
        EXPECT_EQ(OpenError(), c.reason);
    }
}

}  // namespace
