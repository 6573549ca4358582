// The rigCTL program as a process: one copy per user, a second start hands over and ends with
// status 0, and SIGTERM ends the first the orderly way.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "platform/instance_lock.h"

namespace {

using namespace e2e;

TEST(RigCtlProcessTest, SecondStartHandsOverToTheFirstAndExitsZero) {
    const std::string tag = "proc" + std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("rig_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "program" / "addon");  // no addons: no run loop, no link
    const fs::path socket = platform::InstanceSocketPath("__rigCTL_RUM_MUTEX___" + tag);
    const std::vector<std::string> argv{(fs::path(RIG_BIN_DIR) / "rigCTL").string(),
                                        "--program-dir",
                                        (dir / "program").string(),
                                        "--settings-dir",
                                        dir.string(),
                                        "--instance",
                                        tag};
    Child first(argv, dir / "first.log");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(socket); }, 20)) << ReadFile(dir / "first.log");

    Child second(argv, dir / "second.log");
    EXPECT_EQ(second.Wait(20), 0) << ReadFile(dir / "second.log");
    EXPECT_EQ(first.Wait(0.5), -1) << "the first copy keeps running";

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(20), 0) << ReadFile(dir / "first.log");
    fs::remove_all(dir);
}

}  // namespace
