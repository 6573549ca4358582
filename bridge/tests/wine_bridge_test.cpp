// ormshm_bridge.exe under wine64: started in place of a game, it makes the games' shared memory
// as files in /dev/shm; a fake game (started through a fake launcher that ends at once) opens
// Assetto Corsa's physics page and writes it, and the native Assetto Corsa addon decodes it. The
// bridge stays while the game runs and removes its files when the game has ended, but not a file
// it found there. A session killed with its Wine server leaves its files, but nothing that looks
// alive: the addon no longer sees the game, and the next bridge start removes them and says so.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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

const char* const kBridgeFiles[] = {"acpmf_physics",       "acpmf_graphics", "acpmf_static",
                                    "IRSDKMemMapFileName", "$Race$",         "$__ORMMAP_MAP__$"};

struct Addon {
    std::unique_ptr<platform::DynamicLibrary> library;
    AddonFunctions fn{};
};

Addon LoadAc() {
    Addon a;
    std::string error;
    a.library =
        platform::DynamicLibrary::Open(std::string(RIG_BIN_DIR) + "/addon/addon_ac.so", &error);
    EXPECT_TRUE(a.library) << error;
    if (a.library) {
        EXPECT_TRUE(ResolveAddonFunctions(
            [&a](const char* name) { return a.library->Symbol(name); }, a.fn));
    }
    return a;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WineBridge, KilledSessionLeavesNothingThatLooksAlive) {
    SKIP_WITHOUT_WINE();
    const Addon ac = LoadAc();
    ASSERT_TRUE(ac.library && ac.fn.IsSupport);
    const fs::path shm = "/dev/shm";
    const fs::path work = wine_test::WorkFolder();
    const std::vector<std::string> game = {
        (fs::path(RIG_WINDOWS_TEST_DIR) / "fake_game.exe").string(), "--launcher",
        Narrow(WindowsPath(work))};
    {
        wine_test::WineProgram bridge(fs::path(RIG_BIN_DIR) / "bridge" / "ormshm_bridge.exe", game);
        ASSERT_TRUE(bridge.started());
        ASSERT_TRUE(wine_test::WaitFor([&] { return fs::exists(work / "written"); },
                                       wine_test::kWineStart));
        PhysicsData sample;
        ASSERT_EQ(ac.fn.IsSupport(nullptr), 1);
        ASSERT_EQ(ac.fn.GetDataPhysics(u"acs.exe", &sample), 1);

        ASSERT_TRUE(wine_test::KillWineSession(std::chrono::seconds(60)));
        ASSERT_TRUE(bridge.Finish(std::chrono::seconds(60)).has_value());
    }
    // Nobody could remove the files; they hold the game's last sample, and nobody holds them.
    for (const char* name : kBridgeFiles)
        EXPECT_TRUE(fs::exists(shm / name)) << name;
    EXPECT_EQ(ac.fn.IsSupport(nullptr), 0) << "a killed game counts as present";
    PhysicsData frozen;
    EXPECT_EQ(ac.fn.GetDataPhysics(u"acs.exe", &frozen), 0) << "the frozen sample is handed on";

    // The next session removes what the killed one left, says so, and removes its own files
    // at its end.
    fs::remove(work / "written");
    const fs::path messages = work / "bridge-stderr.txt";
    wine_test::WineProgram bridge(fs::path(RIG_BIN_DIR) / "bridge" / "ormshm_bridge.exe", game,
                                  messages);
    ASSERT_TRUE(bridge.started());
    ASSERT_TRUE(
        wine_test::WaitFor([&] { return fs::exists(work / "written"); }, wine_test::kWineStart));
    EXPECT_EQ(ac.fn.IsSupport(nullptr), 1);
    std::ofstream(work / "stop").put('\n');
    ASSERT_TRUE(bridge.Finish(std::chrono::seconds(60)).has_value());
    const std::string said = ReadText(messages);
    for (const char* name : kBridgeFiles) {
        EXPECT_FALSE(fs::exists(shm / name)) << name << " left behind";
        EXPECT_NE(said.find(std::string(name) + ": removed the file a bridge session that is gone"),
                  std::string::npos)
            << name << " in:\n"
            << said;
    }
    EXPECT_EQ(ac.fn.IsSupport(nullptr), 0);
}

// A file under a bridge name that a live native program holds with a record lock is someone
// else's publication: the bridge leaves it alone, and never removes it.
TEST(WineBridge, FileHeldByALiveProgramIsLeftAlone) {
    SKIP_WITHOUT_WINE();
    const fs::path held = "/dev/shm/$Race$";
    const int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    ASSERT_EQ(::write(fd, "theirs", 6), 6);

    const fs::path work = wine_test::WorkFolder();
    const fs::path messages = work / "bridge-stderr.txt";
    wine_test::WineProgram bridge(fs::path(RIG_BIN_DIR) / "bridge" / "ormshm_bridge.exe",
                                  {(fs::path(RIG_WINDOWS_TEST_DIR) / "fake_game.exe").string(),
                                   "--launcher", Narrow(WindowsPath(work))},
                                  messages);
    ASSERT_TRUE(bridge.started());
    ASSERT_TRUE(
        wine_test::WaitFor([&] { return fs::exists(work / "written"); }, wine_test::kWineStart));
    std::ofstream(work / "stop").put('\n');
    ASSERT_TRUE(bridge.Finish(std::chrono::seconds(60)).has_value());
    EXPECT_NE(ReadText(messages).find("$Race$ is published by another running program"),
              std::string::npos)
        << ReadText(messages);
    EXPECT_EQ(ReadText(held), "theirs");
    EXPECT_FALSE(fs::exists("/dev/shm/$Race$.publisher"));
    ::close(fd);
    fs::remove(held);
}

}  // namespace
