// ormshm_bridge.exe under wine64: started in place of a game, it makes the games' shared memory
// as files in /dev/shm; a fake game (started through a fake launcher that ends at once) opens
// Assetto Corsa's physics page and writes it, and the native Assetto Corsa addon decodes it. The
// bridge stays while the game runs and removes its files when the game has ended, but not a file
// it found there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <ormcs_addon/addon_functions.h>
#include <platform/dynamic_library.h>

#include "wine_session.h"

namespace {

namespace fs = std::filesystem;
using wine_test::Narrow;
using wine_test::WindowsPath;

TEST(WineBridge, GameWritesWhatTheNativeAddonReads) {
    SKIP_WITHOUT_WINE();
    std::string error;
    auto library =
        platform::DynamicLibrary::Open(std::string(RIG_BIN_DIR) + "/addon/addon_ac.so", &error);
    ASSERT_TRUE(library) << error;
    AddonFunctions ac{};
    ASSERT_TRUE(
        ResolveAddonFunctions([&library](const char* name) { return library->Symbol(name); }, ac));
    const fs::path shm = "/dev/shm";
    for (const char* name : {"acpmf_physics", "acpmf_graphics", "acpmf_static"})
        ASSERT_FALSE(fs::exists(shm / name)) << name << " is there before the bridge";

    // Someone else's file under one of the names: used, and left there afterwards.
    const fs::path found = shm / "$Race$";
    std::ofstream(found) << "not the bridge's";
    const fs::path work = wine_test::WorkFolder();
    // The game's path as Steam passes it to Proton: a Unix path, which the bridge turns into
    // the Windows one.
    wine_test::WineProgram bridge(fs::path(RIG_BIN_DIR) / "bridge" / "ormshm_bridge.exe",
                                  {(fs::path(RIG_WINDOWS_TEST_DIR) / "fake_game.exe").string(),
                                   "--launcher", Narrow(WindowsPath(work))});
    ASSERT_TRUE(bridge.started());
    ASSERT_TRUE(wine_test::WaitFor(
        [&] { return fs::exists(work / "written") || !bridge.running(); }, wine_test::kWineStart))
        << "the fake game neither wrote nor ended";
    // The launcher ended long ago; the game still runs, and so does the bridge.
    ASSERT_TRUE(bridge.running()) << "the bridge ended with the launcher";

    for (const char* name : {"acpmf_physics", "acpmf_graphics", "acpmf_static",
                             "IRSDKMemMapFileName", "$Race$", "$__ORMMAP_MAP__$"})
        EXPECT_TRUE(fs::exists(shm / name)) << name;
    EXPECT_EQ(ac.IsSupport(nullptr), 1);
    PhysicsData sample;
    ASSERT_EQ(ac.GetDataPhysics(u"acs.exe", &sample), 1);
    EXPECT_EQ(sample.motion.localVelX, 3.0);
    EXPECT_EQ(sample.motion.localVelZ, -4.0);
    EXPECT_EQ(sample.motion.yaw, -3.5);
    EXPECT_EQ(sample.status.gear, 2);
    EXPECT_EQ(sample.status.rpm, 6400.0);

    std::ofstream(work / "stop").put('\n');
    const auto status = bridge.Finish(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the bridge did not end after the game";
    EXPECT_EQ(*status, 0) << "the launcher's exit status (see fake_game.cpp)";
    for (const char* name : {"acpmf_physics", "acpmf_graphics", "acpmf_static",
                             "IRSDKMemMapFileName", "$__ORMMAP_MAP__$"})
        EXPECT_FALSE(fs::exists(shm / name)) << name << " left behind";
    EXPECT_TRUE(fs::exists(found)) << "the bridge removed a file it did not make";
    fs::remove(found);
    EXPECT_EQ(ac.IsSupport(nullptr), 0);
}

}  // namespace
