#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/instance_lock.h"
#include "platform/paths.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    explicit TempDir(const char* tag)
        : path_(fs::temp_directory_path() /
                (std::string("rig_") + tag + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(Paths, SettingsFolderFollowsXdgAndIsCreated) {
    TempDir tmp("cfg");
    ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    EXPECT_EQ(UserSettingsDir(), tmp.path() / "Norvak" / "ORMIX");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "Norvak" / "ORMIX"));

    // Unset or relative: ~/.config.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", tmp.path().c_str(), 1);
    for (const char* value : {"relative/dir", ""}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(UserSettingsDir(), tmp.path() / ".config" / "Norvak" / "ORMIX") << value;
    }
    EXPECT_TRUE(fs::is_directory(tmp.path() / ".config" / "Norvak" / "ORMIX"));
    ::unsetenv("XDG_CONFIG_HOME");
    if (oldHome != nullptr)
        ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Paths, RuntimeDirFallsBackToTmp) {
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(RuntimeDir(), fs::path("/run/user/4242"));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeDir(), fs::path("/tmp"));
}

TEST(InstanceLock, OnlyOneHolderUntilReleased) {
    TempDir tmp("run");
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    {
        auto first = InstanceLock::Acquire("rigCTL");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(InstanceLock::Acquire("rigCTL"), nullptr);
        EXPECT_NE(InstanceLock::Acquire("plugsetup"), nullptr) << "other names are independent";
    }
    EXPECT_NE(InstanceLock::Acquire("rigCTL"), nullptr);
    EXPECT_EQ(InstanceLock::Acquire("../escape"), nullptr);
    EXPECT_EQ(InstanceLock::Acquire(""), nullptr);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace platform
