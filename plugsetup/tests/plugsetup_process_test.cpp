// plugsetup as a process over a fake home folder: one copy per user (a second start hands
// over and ends with 0), and SIGTERM or SIGINT close it the way EXIT does, saving the paths.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e_support.h"
#include "fake_steam.h"

namespace {

using namespace e2e;
using plugsetup_test::FakeSteam;

class PlugsetupProcessTest : public ::testing::TestWithParam<int> {};

TEST_P(PlugsetupProcessTest, SecondStartHandsOverAndASignalSavesThePaths) {
    FakeSteam steam;
    steam.Ship("plugin_krp_x64.dll");
    fs::create_directories(steam.SecondLibrary() / "Kart Racing Pro" / "plugins");
    const fs::path runtime = steam.root() / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // A runtime folder of its own keeps the lock and socket apart from any other copy.
    const std::vector<std::string> env = {
        "HOME=" + steam.home().string(), "XDG_CONFIG_HOME=" + steam.SettingsDir().string(),
        "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=offscreen"};
    const std::vector<std::string> argv = {(fs::path(RIG_BIN_DIR) / "plugsetup").string(),
                                           "--program-dir", (steam.root() / "program").string()};
    const fs::path log = steam.root() / "first.log";
    Child first(argv, log, env);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime / "plugsetup.sock"); }, 30))
        << ReadFile(log);

    Child second(argv, steam.root() / "second.log", env);
    EXPECT_EQ(second.Wait(30), 0) << ReadFile(steam.root() / "second.log");
    EXPECT_EQ(first.Wait(0.2), -1) << "the first copy keeps running";

    first.Signal(GetParam());
    EXPECT_EQ(first.Wait(30), 0) << ReadFile(log);
    const std::string saved = ReadFile(steam.SettingsDir() / "Norvak" / "ORMIX" / "plugsetup.ini");
    EXPECT_NE(saved.find("Kart Racing Pro"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Signals, PlugsetupProcessTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Int");
                         });

}  // namespace
