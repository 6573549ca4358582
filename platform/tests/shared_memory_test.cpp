/*
 * Checks SharedMemory's named blocks against the POSIX objects they live in. It covers how
 * Windows-style names map to shm_open names, and that a creator owns and unlinks its object while
 * readers only view it. It checks that a creator killed by SIGKILL leaves a name that Exists and
 * Create reclaim. Objects made directly with shm_open, without SharedMemory, are opened but never
 * removed, are read safely after they shrink, and are seen as replaced once their name leads to a
 * new object.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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
    // An overlong name is refused the same way, by mapping to the empty string.
    EXPECT_EQ(ShmNameFor(std::string(300, 'x')), "");
}

// The creator's 1000 bytes start zeroed. A reader opened by name sees the creator's write at once
// and reports the same size. Only the creator owns the object, so only its handle removes the
// name.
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
        // Create refuses a name whose object Exists reports as live, so a second creator cannot
        // replace a block in use.
        EXPECT_EQ(SharedMemory::Create(name, 1000), nullptr) << "a live block must not be replaced";

        // Moving keeps one owner.
        SharedMemory moved(std::move(*owner));
        // Ownership travels with the move: the new handle owns and the old one no longer does, so
        // resetting the old pointer next must leave the name in place.
        EXPECT_TRUE(moved.owner());
        EXPECT_FALSE(owner->owner());
        owner.reset();
        EXPECT_TRUE(SharedMemory::Exists(name));
    }
    // Leaving the scope destroys the moved-to owner, which unlinks the object; Open by name then
    // finds nothing.
    EXPECT_FALSE(SharedMemory::Exists(name));
    EXPECT_EQ(SharedMemory::Open(name, false), nullptr);
}

// The child creates the block and reports over a pipe before the parent looks, so the checks never
// race the creation. SIGKILL then ends the child without running any destructor, leaving the
// object named but unheld.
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
    // Blocks until the child has written its result, which it does only after Create has returned.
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
    // Exists counts an object left by a killed creator as gone and unlinks it. That is why the
    // Open right after returns nullptr, though the Open just before succeeded.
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
    // No Exists call runs first here, so Create itself takes the dead creator's name. The reported
    // size of 128, not the old 64, shows that the new request took effect.
    auto again = SharedMemory::Create(name, 128);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), 128u);
}

// An object made directly with shm_open is reported by Exists, refused to Create and opened by
// Open with its 333-byte size. Closing the reader leaves the object for the test itself to unlink.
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

TEST(SharedMemory, CopiesStaySafeWhenTheWriterTruncatesTheObject) {
    // The writer (a game or bridge) may shrink its object after we opened it. Reads through the
    // descriptor then come back short; a copy out of the mapping would raise SIGBUS instead.
    const std::string name = UniqueName("shrink");
    const std::string posixName = ShmNameFor(name);
    int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 8192), 0);
    ASSERT_EQ(::pwrite(fd, "abcdef", 6, 4090), 6);

    auto copier = SharedMemory::OpenForCopy(name);
    ASSERT_NE(copier, nullptr);
    // The copier has no mapping, yet both handles must give the same answers in each loop below.
    EXPECT_EQ(copier->data(), nullptr) << "nothing mapped";
    auto mapped = SharedMemory::Open(name, false);
    ASSERT_NE(mapped, nullptr);
    for (const SharedMemory* shm : {copier.get(), mapped.get()}) {
        char buf[6] = {};
        EXPECT_EQ(shm->size(), 8192u);
        EXPECT_EQ(shm->CurrentSize(), 8192u);
        ASSERT_TRUE(shm->ReadAt(4090, buf, sizeof buf));
        EXPECT_EQ(std::string(buf, 6), "abcdef");
        // 8190 plus 3 ends at 8193, one past the 8192-byte end, so ReadAt, which needs the whole
        // range, fails while ReadUpTo returns the 2 bytes that exist. SIZE_MAX - 1 plus 2 wraps
        // around and must also fail.
        EXPECT_FALSE(shm->ReadAt(8190, buf, 3)) << "past the end";
        EXPECT_TRUE(shm->ReadAt(8192, buf, 0));
        EXPECT_FALSE(shm->ReadAt(SIZE_MAX - 1, buf, 2));
        EXPECT_EQ(shm->ReadUpTo(8190, buf, 3), 2u) << "one byte asked past the end tells the size";
    }

    // After the cut to 4093 bytes, a 6-byte read at 4090 is incomplete: ReadAt fails and ReadUpTo
    // returns the 3 bytes abc. Offset 5000 lies past the end and gives 0. size() keeps the 8192
    // seen at open while CurrentSize follows the cut.
    ASSERT_EQ(::ftruncate(fd, 4093), 0);  // cuts through the text
    for (const SharedMemory* shm : {copier.get(), mapped.get()}) {
        char buf[6] = {};
        EXPECT_EQ(shm->size(), 8192u) << "the length seen at open";
        EXPECT_EQ(shm->CurrentSize(), 4093u);
        EXPECT_FALSE(shm->ReadAt(4090, buf, sizeof buf));
        EXPECT_EQ(shm->ReadUpTo(4090, buf, sizeof buf), 3u);
        EXPECT_EQ(std::string(buf, 3), "abc");
        EXPECT_EQ(shm->ReadUpTo(5000, buf, sizeof buf), 0u);
    }
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    EXPECT_EQ(copier->CurrentSize(), 0u);
    char byte = 0;
    // At zero length even a one-byte read at offset 0 fails.
    EXPECT_FALSE(copier->ReadAt(0, &byte, 1));

    // Grown back: the new bytes read as zeros, written ones as written.
    ASSERT_EQ(::ftruncate(fd, 8192), 0);
    // Growing back zero-fills the gap, so byte 8190 reads as zero beside the freshly written Z at
    // 8191.
    ASSERT_EQ(::pwrite(fd, "Z", 1, 8191), 1);
    char buf[2] = {'x', 'x'};
    ASSERT_TRUE(copier->ReadAt(8190, buf, 2));
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'Z');
    ::close(fd);
    ::shm_unlink(posixName.c_str());
}

// StillNamed tells whether the name still leads to the held object. It is false once the name is
// unlinked, false again when a new object takes the name, and true for a handle opened on the new
// object.
TEST(SharedMemory, StillNamedTellsWhenTheNameLeadsElsewhere) {
    // A game that quits and starts again removes its object and publishes a new one under the
    // same name; a reader still holding the old one must be able to tell.
    const std::string name = UniqueName("renamed");
    const std::string posixName = ShmNameFor(name);
    // O_EXCL makes each publish create a distinct object rather than reopen the old one, so it can
    // succeed only after the previous object was unlinked.
    auto publish = [&] {
        const int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, 64), 0);
        ::close(fd);
    };
    publish();
    auto copier = SharedMemory::OpenForCopy(name);
    auto mapped = SharedMemory::Open(name, false);
    ASSERT_NE(copier, nullptr);
    ASSERT_NE(mapped, nullptr);
    EXPECT_TRUE(copier->StillNamed());
    EXPECT_TRUE(mapped->StillNamed());

    ASSERT_EQ(::shm_unlink(posixName.c_str()), 0);
    EXPECT_FALSE(copier->StillNamed()) << "name removed";
    publish();
    EXPECT_FALSE(copier->StillNamed()) << "name leads to a new object";
    EXPECT_FALSE(mapped->StillNamed());
    EXPECT_TRUE(SharedMemory::OpenForCopy(name)->StillNamed());

    SharedMemory moved(std::move(*copier));
    EXPECT_FALSE(copier->StillNamed()) << "a moved-from handle holds nothing";
    ::shm_unlink(posixName.c_str());
}

// Each bad input gives nullptr or false rather than a block: a zero size, a name ShmNameFor
// rejects, a name with no object, and an object of length zero.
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
    EXPECT_EQ(SharedMemory::OpenForCopy(UniqueName("empty")), nullptr);
    EXPECT_EQ(SharedMemory::OpenForCopy(UniqueName("missing")), nullptr);
    ::shm_unlink(posixName.c_str());
}

}  // namespace
}  // namespace platform
