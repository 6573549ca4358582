// The programs as the user starts them: one copy at a time for both profiles, a second start
// bringing the first window forward, and SIGTERM closing like the close button (settings saved).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
const fs::path kBin = RIG_BIN_DIR;

TEST(GtlinkProgram, SecondStartBringsTheFirstWindowForward) {
    const fs::path dir =
        fs::temp_directory_path() / ("gtlink_instance_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "config");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    // No rig here: no serial port to search, so the motion library fails to open at once.
    const std::vector<std::string> env = {
        "XDG_RUNTIME_DIR=" + (dir / "run").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
        "ORMCS_SERIAL_PORTS=" + (dir / "no-such-port").string(), "QT_QPA_PLATFORM=offscreen"};

    e2e::Child first({(kBin / "gtlink").string(), "--log", (dir / "first.log").string()},
                     dir / "first.out", env);
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            return e2e::ReadFile(dir / "first.log").find("Simulator initialize") !=
                       std::string::npos &&
                   fs::exists(dir / "run" / "gtlink.sock");
        },
        30))
        << e2e::ReadFile(dir / "first.out") << e2e::ReadFile(dir / "first.log");

    // The other profile shares the lock: it only asks the running copy to show itself.
    e2e::Child second({(kBin / "gtlink7").string()}, dir / "second.out", env);
    EXPECT_EQ(second.Wait(30), 0) << e2e::ReadFile(dir / "second.out");
    EXPECT_TRUE(e2e::WaitFor(
        [&] {
            return e2e::ReadFile(dir / "first.log").find("brought to the front") !=
                   std::string::npos;
        },
        30))
        << e2e::ReadFile(dir / "first.log");

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30), 0) << e2e::ReadFile(dir / "first.out");
    EXPECT_TRUE(fs::exists(dir / "config/Norvak/ORMIX/gtlink.ini"));
    fs::remove_all(dir);
}

}  // namespace
