#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace platform {
namespace {

// A pseudo-terminal: the test drives the master, the code under test opens the slave path.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            path_ = ::ptsname(master_);
        // The master side passes bytes unchanged only in raw mode.
        termios tio{};
        if (master_ >= 0 && ::tcgetattr(master_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(master_, TCSANOW, &tio);
        }
    }
    ~Pty() { CloseMaster(); }
    void CloseMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    const std::string& path() const { return path_; }
    int master() const { return master_; }

    // Reads up to `want` bytes from the master, waiting a bounded time.
    std::string ReadMaster(size_t want) {
        std::string got;
        for (int i = 0; i < 200 && got.size() < want; ++i) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[4096];
                ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
            }
        }
        return got;
    }

  private:
    int master_ = -1;
    std::string path_;
};

std::string ReadPort(SerialPort& port, size_t want) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < want; ++i) {
        char buf[512];
        int n = port.Read(buf, sizeof buf);
        if (n < 0)
            break;
        if (n == 0) {
            SleepMs(5);
            continue;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

std::string AllByteValues() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST(SerialPort, CarriesEveryByteValueUnchangedBothWays) {
    Pty pty;
    ASSERT_FALSE(pty.path().empty());
    std::string error;
    auto port = SerialPort::Open(pty.path(), 250000, &error);
    ASSERT_NE(port, nullptr) << error;

    char nothing[8];
    EXPECT_EQ(port->Read(nothing, sizeof nothing), 0) << "reads return at once";

    // CR, LF, STX/ETX, XON/XOFF, ^C and 0xFF must pass as they are: the line is raw.
    const std::string bytes = AllByteValues();
    EXPECT_EQ(port->Write(bytes.data(), bytes.size(), 1000), static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.ReadMaster(bytes.size()), bytes);

    ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(ReadPort(*port, bytes.size()), bytes);
}

TEST(SerialPort, AcceptsNonStandardRates) {
    Pty pty;
    auto port = SerialPort::Open(pty.path(), 250000);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->CurrentBaud(), 250000);
    EXPECT_TRUE(port->SetBaud(1000000));
    EXPECT_EQ(port->CurrentBaud(), 1000000);
    EXPECT_TRUE(port->SetBaud(38400));
    EXPECT_EQ(port->CurrentBaud(), 38400);
    EXPECT_FALSE(port->SetBaud(0));
    EXPECT_EQ(SerialPort::Open(pty.path(), -5), nullptr);
}

TEST(SerialPort, SecondOpenerIsRefusedUntilFirstCloses) {
    Pty pty;
    auto first = SerialPort::Open(pty.path(), 115200);
    ASSERT_NE(first, nullptr);
    std::string error;
    EXPECT_EQ(SerialPort::Open(pty.path(), 115200, &error), nullptr);
    EXPECT_FALSE(error.empty());
    first.reset();
    EXPECT_NE(SerialPort::Open(pty.path(), 115200), nullptr);
}

TEST(SerialPort, WriteStopsAtTimeOutWhenNobodyReads) {
    Pty pty;
    auto port = SerialPort::Open(pty.path(), 115200);
    ASSERT_NE(port, nullptr);
    // Far more than a pseudo-terminal buffers while the master does not read.
    std::vector<char> big(4 << 20, 'x');
    int n = port->Write(big.data(), big.size(), 50);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<int>(big.size()));
}

// The wait for the wire has a limit: a device whose queue stops shrinking (no pseudo-terminal
// can play that, so the queue is counted here) ends the wait after its bytes' wire time and
// the limit, and a queue that empties ends it at once.
TEST(SerialPortDrain, WaitForTheWireEndsWhenTheQueueEmptiesOrStalls) {
    using Clock = std::chrono::steady_clock;
    int looks = 0;
    const auto began = Clock::now();
    EXPECT_FALSE(WaitUntilOutputSent(
        [&] {
            ++looks;
            return 100;  // never sent
        },
        1000000, 50));
    const auto waited = Clock::now() - began;
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "bounded";
    EXPECT_GT(looks, 1);

    int left = 300;  // 300 bytes at 115 200 baud: about 26 ms on the wire, then sent
    EXPECT_TRUE(WaitUntilOutputSent(
        [&] {
            const int now = left;
            left = 0;
            return now;
        },
        115200, 50));
    EXPECT_TRUE(WaitUntilOutputSent([] { return 0; }, 9600, 0)) << "nothing queued";
}

TEST(SerialPort, HangUpAndMissingDeviceAreErrors) {
    Pty pty;
    auto port = SerialPort::Open(pty.path(), 9600);
    ASSERT_NE(port, nullptr);
    pty.CloseMaster();
    char buf[4];
    EXPECT_EQ(port->Read(buf, sizeof buf), -1);

    std::string error;
    EXPECT_EQ(SerialPort::Open("/dev/nonexistent_tty_for_test", 9600, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(SerialPort::Open("/dev/null", 9600, &error), nullptr) << "not a terminal";
}

TEST(SerialPortList, EnvironmentReplacesListAndNumbersFromOne) {
    ::setenv("ORMCS_SERIAL_PORTS", "/dev/pts/91, /dev/pts/92,,/dev/ttyUSB7", 1);
    EXPECT_EQ(SerialPortCandidates(),
              (std::vector<std::string>{"/dev/pts/91", "/dev/pts/92", "/dev/ttyUSB7"}));
    EXPECT_EQ(SerialPortPath(1), "/dev/pts/91");
    EXPECT_EQ(SerialPortPath(3), "/dev/ttyUSB7");
    EXPECT_EQ(SerialPortPath(4), "");
    EXPECT_EQ(SerialPortPath(0), "");
    EXPECT_EQ(SerialPortDisplayName(2), "COM2 (/dev/pts/92)");
    EXPECT_EQ(SerialPortDisplayName(9), "COM9");

    ::setenv("ORMCS_SERIAL_PORTS", "", 1);
    EXPECT_TRUE(SerialPortCandidates().empty());
    ::unsetenv("ORMCS_SERIAL_PORTS");
}

TEST(SerialPortList, SysfsSearchKeepsRealUartsAndSortsByNumber) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("rig_tty_" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto entry = [&](const std::string& name, bool device, const char* type) {
        fs::create_directories(root / name);
        if (device)
            fs::create_directories(root / name / "device");
        if (type != nullptr)
            std::ofstream(root / name / "type") << type << "\n";
    };
    entry("ttyUSB10", true, nullptr);
    entry("ttyUSB2", true, nullptr);
    entry("ttyACM0", true, nullptr);
    entry("ttyS10", true, "4");  // a 16550A the driver found
    entry("ttyS2", true, "4");
    entry("ttyS1", true, "0");   // placeholder: the driver found no UART
    entry("ttyS3", false, "4");  // no device behind it
    entry("ttyS4", true, "junk");
    entry("tty5", true, nullptr);  // virtual console
    entry("ttyUSBx", true, nullptr);
    EXPECT_EQ(SerialPortCandidatesFrom(root.string()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10",
                                        "/dev/ttyS2", "/dev/ttyS10"}));
    EXPECT_TRUE(SerialPortCandidatesFrom((root / "missing").string()).empty());
    fs::remove_all(root);
}

}  // namespace
}  // namespace platform
