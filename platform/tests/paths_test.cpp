/*
 * Tests that the user's settings folder, runtime folder and instance lock land where
 * XDG_CONFIG_HOME, XDG_RUNTIME_DIR and HOME send them, and that the folders exist with the right
 * owner and mode. Each test works in its own temp folder, named by tag and process id, and sets
 * the variables just before the call that reads them, unsetting them afterwards.
 */
#include <stdlib.h>
#include <sys/stat.h>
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
        // Clears what a run with the same process id may have left, so each test starts from an
        // empty folder.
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
    // Copied, since setenv replacing HOME may overwrite the string getenv pointed to.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", tmp.path().c_str(), 1);
    // A relative value and an empty one are both treated like an unset one, falling back to
    // HOME/.config.
    for (const char* value : {"relative/dir", ""}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(UserSettingsDir(), tmp.path() / ".config" / "Norvak" / "ORMIX") << value;
    }
    EXPECT_TRUE(fs::is_directory(tmp.path() / ".config" / "Norvak" / "ORMIX"));
    ::unsetenv("XDG_CONFIG_HOME");
    if (oldHome != nullptr)
        ::setenv("HOME", savedHome.c_str(), 1);
}

// The runtime folder is one only this user can create in: the session's when it is ours and
// 0700, otherwise a 0700 folder of our own in /tmp.
TEST(Paths, RuntimeDirIsAFolderOfThisUsersAlone) {
    TempDir tmp("xdg");
    const fs::path own = "/tmp/ormix-" + std::to_string(::geteuid());
    struct Case {
        const char* xdg;
        fs::perms mode;
        fs::path expected;
    } cases[] = {
        {tmp.path().c_str(), fs::perms::owner_all, tmp.path()},
        {tmp.path().c_str(), fs::perms::owner_all | fs::perms::others_all, own},  // open to all
        {"/nonexistent/run", fs::perms::owner_all, own},
        {"relative/run", fs::perms::owner_all, own},
        {nullptr, fs::perms::owner_all, own},
    };
    // The mode is replaced on every pass, so the open-to-all case sees the same folder refused
    // only for its permissions.
    for (const Case& c : cases) {
        fs::permissions(tmp.path(), c.mode, fs::perm_options::replace);
        if (c.xdg != nullptr)
            ::setenv("XDG_RUNTIME_DIR", c.xdg, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(RuntimeDir(), c.expected) << (c.xdg ? c.xdg : "unset");
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    // lstat, so a link standing in for the fallback folder would fail S_ISDIR; the mask keeps
    // set-id and sticky bits in the comparison.
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(InstanceLock, OnlyOneHolderUntilReleased) {
    TempDir tmp("run");
    fs::permissions(tmp.path(), fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    // The socket sits beside the lock in the runtime folder, as <name>.sock.
    EXPECT_EQ(InstanceSocketPath("rigCTL"), tmp.path() / "rigCTL.sock");
    {
        // Held only while first lives; leaving the block releases it, so the next acquire of the
        // same name succeeds.
        auto first = InstanceLock::Acquire("rigCTL");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(InstanceLock::Acquire("rigCTL"), nullptr);
        EXPECT_NE(InstanceLock::Acquire("plugsetup"), nullptr) << "other names are independent";
    }
    EXPECT_NE(InstanceLock::Acquire("rigCTL"), nullptr);
    // A name with a path part, or an empty one, gets no lock at all.
    EXPECT_EQ(InstanceLock::Acquire("../escape"), nullptr);
    EXPECT_EQ(InstanceLock::Acquire(""), nullptr);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace platform
