#include "platform/process.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace platform {
namespace {

TEST(Process, ExecutableBaseNameSplitsBothSeparators) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Games\\F1 2020\\F1_2020.exe", "F1_2020.exe"},
        {"/usr/bin/sleep", "sleep"},
        {"Z:/mixed\\path/game.exe", "game.exe"},
        {"plain", "plain"},
        {"", ""},
        {"dir/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecutableBaseName(c.in), c.out) << c.in;
}

// Runs `sleep` under a Windows-style argv[0], as a game under Wine shows itself.
pid_t SpawnSleeper(const std::string& argv0) {
    pid_t pid = ::fork();
    if (pid == 0) {
        const char* argv[] = {argv0.c_str(), "30", nullptr};
        ::execv("/bin/sleep", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    return pid;
}

bool Listed(int pid, const std::string& name) {
    for (const auto& p : ListProcesses())
        if (p.pid == pid && p.name == name)
            return true;
    return false;
}

TEST(Process, FindsChildByWindowsExecutableNameAndSeesItEnd) {
    const std::string exe = "Game_" + std::to_string(::getpid()) + ".exe";
    pid_t child = SpawnSleeper("C:\\Games\\Test\\" + exe);
    ASSERT_GT(child, 0);
    // exec takes a moment; poll a bounded number of times.
    bool found = false;
    for (int i = 0; i < 1000 && !found; ++i) {
        found = Listed(child, exe);
        if (!found)
            SleepMs(10);
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsProcessRunning(child));

    ::kill(child, SIGKILL);
    // Not yet reaped: a zombie must already count as ended.
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = !IsProcessRunning(child);
        if (!ended)
            SleepMs(10);
    }
    EXPECT_TRUE(ended);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessRunning(child));
    EXPECT_FALSE(IsProcessRunning(0));
    EXPECT_FALSE(IsProcessRunning(-1));
}

// A game under Wine shows its own executable only after the loader rewrote argv, and exec
// replaces the name: each listing must read the name afresh, never remember it per process.
TEST(Process, ListingFollowsANameThatChangesAfterStart) {
    const std::string later = "Later_" + std::to_string(::getpid()) + ".exe";
    const std::string argv0 = "C:\\Games\\" + later;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) == 1) {
            const char* argv[] = {argv0.c_str(), "30", nullptr};
            ::execv("/bin/sleep", const_cast<char* const*>(argv));
        }
        ::_exit(127);
    }
    ::close(go[0]);
    // Before the exec the child carries this program's name.
    std::string ownName;
    for (const auto& p : ListProcesses())
        if (p.pid == ::getpid())
            ownName = p.name;
    ASSERT_FALSE(ownName.empty());
    EXPECT_TRUE(Listed(child, ownName));
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    bool renamed = false;
    for (int i = 0; i < 1000 && !renamed; ++i) {
        renamed = Listed(child, later);
        if (!renamed)
            SleepMs(10);
    }
    EXPECT_TRUE(renamed);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(Process, ReadsAnotherProcessMemoryAllOrNothing) {
    const long page = ::sysconf(_SC_PAGESIZE);
    // Two pages, the second unmapped, so a read across the end must fail as a whole.
    auto* area = static_cast<char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ::munmap(area + page, page);
    std::strcpy(area, "parent");

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Same address, different contents: proves the read comes from the child.
        std::strcpy(area, "child-data");
        std::memset(area + page - 4, 'Z', 4);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    char buf[16] = {};
    EXPECT_TRUE(ReadProcessMemory(child, reinterpret_cast<uintptr_t>(area), buf, 11));
    EXPECT_STREQ(buf, "child-data");
    EXPECT_STREQ(area, "parent");

    char tail[8];
    EXPECT_TRUE(ReadProcessMemory(child, reinterpret_cast<uintptr_t>(area + page - 4), tail, 4));
    EXPECT_EQ(std::memcmp(tail, "ZZZZ", 4), 0);
    EXPECT_FALSE(ReadProcessMemory(child, reinterpret_cast<uintptr_t>(area + page - 4), tail, 8))
        << "a read running into an unmapped page must fail, not return part";
    EXPECT_FALSE(ReadProcessMemory(child, 0, buf, 4));
    EXPECT_FALSE(ReadProcessMemory(child, ~uint64_t{0} - 1, buf, 4)) << "wraps around";

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(ReadProcessMemory(child, reinterpret_cast<uintptr_t>(area), buf, 4));
    ::munmap(area, page);
}

}  // namespace
}  // namespace platform
