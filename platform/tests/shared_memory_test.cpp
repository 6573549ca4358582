#include "platform/shared_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string UniqueName(const char* tag) {
    return std::string("Local\\rigtest_") + tag + "_" + std::to_string(::getpid());
}

TEST(ShmName, MapsWindowsStyleNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Local\\mmap_remote_motion_setting_v3", "/mmap_remote_motion_setting_v3"},
        {"Global\\abc", "/abc"},
        {"$__ORMMAP_MAP_V1__$", "/$__ORMMAP_MAP_V1__$"},
        {"plain", "/plain"},
        {"Local\\", ""},
        {"", ""},
        {"a/b", ""},
        {"Local\\a\\b", ""},
        {"..", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShmNameFor(c.in), c.out) << c.in;
    EXPECT_EQ(ShmNameFor(std::string(300, 'x')), "");
}

TEST(SharedMemory, CreatorAndReaderShareBytesAndCreatorUnlinksAtClose) {
    const std::string name = UniqueName("share");
    {
        auto owner = SharedMemory::Create(name, 1000);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->size(), 1000u);
        EXPECT_EQ(static_cast<unsigned char*>(owner->data())[999], 0);  // zero-filled
        std::memcpy(owner->data(), "hello", 6);

        auto reader = SharedMemory::Open(name, false);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->size(), 1000u);  // the object's real size, for callers to check
        EXPECT_STREQ(static_cast<const char*>(reader->data()), "hello");
        EXPECT_FALSE(reader->owner());

        EXPECT_TRUE(SharedMemory::Exists(name));
        EXPECT_EQ(SharedMemory::Create(name, 1000), nullptr) << "a live block must not be replaced";

        // Moving keeps one owner.
        SharedMemory moved(std::move(*owner));
        EXPECT_TRUE(moved.owner());
        EXPECT_FALSE(owner->owner());
        owner.reset();
        EXPECT_TRUE(SharedMemory::Exists(name));
    }
    EXPECT_FALSE(SharedMemory::Exists(name));
    EXPECT_EQ(SharedMemory::Open(name, false), nullptr);
}

TEST(SharedMemory, StaleBlockOfKilledCreatorIsReclaimed) {
    const std::string name = UniqueName("stale");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto shm = SharedMemory::Create(name, 64);
        char ok = shm ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(SharedMemory::Exists(name)) << "held by a live creator";
    EXPECT_EQ(SharedMemory::Create(name, 64), nullptr);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The crash left the name behind: Open still sees it, but it counts as gone.
    EXPECT_NE(SharedMemory::Open(name, false), nullptr);
    EXPECT_FALSE(SharedMemory::Exists(name));
    EXPECT_EQ(SharedMemory::Open(name, false), nullptr) << "Exists reclaims it";

    // Kill another creator and let Create take the name directly.
    ASSERT_EQ(::pipe(ready), 0);
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto shm = SharedMemory::Create(name, 64);
        char c = shm ? 1 : 0;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    auto again = SharedMemory::Create(name, 128);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), 128u);
}

TEST(SharedMemory, ThirdPartyBlockIsOpenedButNeverReclaimed) {
    // A game or bridge publishes its block without any lock or mark of ours.
    const std::string name = UniqueName("game");
    const std::string posixName = ShmNameFor(name);
    int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 333), 0);
    ::close(fd);

    EXPECT_TRUE(SharedMemory::Exists(name));
    EXPECT_EQ(SharedMemory::Create(name, 333), nullptr);
    auto reader = SharedMemory::Open(name, true);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->size(), 333u);
    reader.reset();
    EXPECT_TRUE(SharedMemory::Exists(name)) << "not ours to remove";
    ::shm_unlink(posixName.c_str());
}

TEST(SharedMemory, RejectsBadArguments) {
    EXPECT_EQ(SharedMemory::Create(UniqueName("zero"), 0), nullptr);
    EXPECT_EQ(SharedMemory::Create("Local\\a/b", 8), nullptr);
    EXPECT_EQ(SharedMemory::Open(UniqueName("missing"), false), nullptr);
    EXPECT_FALSE(SharedMemory::Exists(UniqueName("missing")));

    // An empty object cannot be mapped; Open reports failure rather than a zero-size block.
    const std::string posixName = ShmNameFor(UniqueName("empty"));
    int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(SharedMemory::Open(UniqueName("empty"), false), nullptr);
    ::shm_unlink(posixName.c_str());
}

}  // namespace
}  // namespace platform
