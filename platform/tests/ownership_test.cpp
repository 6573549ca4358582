// Another local user can neither feed nor block this user's programs: their shared memory and
// processes are not taken, and the instance lock and socket are where they cannot reach.
// Checks that need a second user run as root, hand objects to "nobody" and look at them from a
// child that became an ordinary user; elsewhere they are skipped.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "other_user.h"
#include "platform/instance_lock.h"
#include "platform/local_line.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/thread.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::kOtherUid;
using testing::kOwnerUid;
using testing::RunAsUser;
using testing::RunningAsRoot;

#define SKIP_UNLESS_ROOT()                                                                   \
    if (!RunningAsRoot())                                                                    \
    GTEST_SKIP() << "needs root to hand objects to a second user and to become an ordinary " \
                    "user in a child"

std::string UniqueName(const char* tag) {
    return std::string("Local\\rigown_") + tag + "_" + std::to_string(::getpid());
}

// An object as another program leaves it: `size` bytes, owned by `uid`, with `mode`.
void Publish(const std::string& name, unsigned uid, mode_t mode) {
    const std::string posix = ShmNameFor(name);
    const int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0) << posix;
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ASSERT_EQ(::fchown(fd, uid, uid), 0);
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
}

TEST(SharedMemoryOwner, AnotherUsersObjectIsNotTakenButRootTakesIt) {
    SKIP_UNLESS_ROOT();
    // Readable by everyone: only the owner check keeps it out.
    const std::string theirs = UniqueName("theirs");
    const std::string closed = UniqueName("closed");  // 0600, as a game publishes it
    const std::string ours = UniqueName("ours");
    Publish(theirs, kOtherUid, 0644);
    Publish(closed, kOtherUid, 0600);
    Publish(ours, kOwnerUid, 0600);
    const int status = RunAsUser(kOwnerUid, [&] {
        if (SharedMemory::OpenForCopy(theirs))
            return 1;
        if (SharedMemory::Open(theirs, false))
            return 2;
        if (SharedMemory::Exists(theirs))
            return 3;  // the game search would count it as the game's
        unsigned owner = 0;
        if (!SharedMemory::HeldByOtherUser(theirs, &owner) || owner != kOtherUid)
            return 4;
        owner = 0;
        if (!SharedMemory::HeldByOtherUser(closed, &owner) || owner != kOtherUid)
            return 5;  // named even where it cannot be opened
        if (SharedMemory::Create(theirs, 64))
            return 6;
        if (!SharedMemory::OpenForCopy(ours) || !SharedMemory::Open(ours, true) ||
            !SharedMemory::OpenUnmapped(ours, true) || !SharedMemory::Exists(ours))
            return 7;  // the user's own objects are taken as before
        if (SharedMemory::HeldByOtherUser(ours))
            return 8;
        return 0;
    });
    EXPECT_EQ(status, 0) << "the expectation numbered in the child failed";

    // Root serves every user's game, but its own blocks are not another user's.
    EXPECT_NE(SharedMemory::OpenForCopy(closed), nullptr);
    EXPECT_TRUE(SharedMemory::Exists(closed));
    EXPECT_EQ(SharedMemory::OpenUnmapped(closed, true), nullptr);
    EXPECT_TRUE(SharedMemory::HeldByOtherUser(closed));
    EXPECT_EQ(SharedMemory::Create(closed, 64), nullptr);
    struct stat st {};
    EXPECT_EQ(::stat(("/dev/shm" + ShmNameFor(closed)).c_str(), &st), 0) << "left as it was";
    for (const auto& name : {theirs, closed, ours})
        ::shm_unlink(ShmNameFor(name).c_str());
}

// A FIFO planted under a game's name would make a plain open wait for a writer forever, and a
// link would lead the open elsewhere. Neither is taken, and nothing waits.
TEST(SharedMemoryOwner, NoFifoOrLinkUnderTheNameIsTakenAndNothingWaits) {
    const std::string fifo = UniqueName("fifo");
    const std::string link = UniqueName("link");
    const std::string target = UniqueName("target");
    const std::string fifoPath = "/dev/shm" + ShmNameFor(fifo);
    const std::string linkPath = "/dev/shm" + ShmNameFor(link);
    ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
    auto real = SharedMemory::Create(target, 64);
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(::symlink(("/dev/shm" + ShmNameFor(target)).c_str(), linkPath.c_str()), 0);
    // In a child with an alarm: an open that waits ends it instead of the whole test run.
    const int status = RunAsUser(
        ::geteuid(),
        [&] {
            if (SharedMemory::OpenForCopy(fifo) || SharedMemory::Open(fifo, false) ||
                SharedMemory::OpenUnmapped(fifo))
                return 1;
            if (SharedMemory::Exists(fifo) || SharedMemory::Create(fifo, 64))
                return 2;
            if (!SharedMemory::HeldByOtherUser(fifo))
                return 3;
            if (SharedMemory::OpenForCopy(link) || SharedMemory::Exists(link))
                return 4;
            return 0;
        },
        5);
    EXPECT_EQ(status, 0) << "128 + 14: an open waited on the FIFO until the alarm";
    ::unlink(fifoPath.c_str());
    ::unlink(linkPath.c_str());
}

TEST(ProcessOwner, AnotherUsersProgramNamedLikeAGameIsNotFound) {
    SKIP_UNLESS_ROOT();
    const std::string exe = "acs_" + std::to_string(::getpid()) + ".exe";
    const pid_t theirs = ::fork();
    ASSERT_GE(theirs, 0);
    if (theirs == 0) {
        if (::setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
            ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            ::_exit(100);
        const std::string argv0 = "C:\\Games\\AC\\" + exe;
        const char* argv[] = {argv0.c_str(), "30", nullptr};
        ::execv("/bin/sleep", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    auto listedByName = [&] {
        for (const auto& p : ListProcesses())
            if (p.pid == theirs && p.name == exe)
                return true;
        return false;
    };
    // Root sees every user's processes (exec takes a moment).
    bool seen = false;
    for (int i = 0; i < 1000 && !seen; ++i) {
        seen = listedByName();
        if (!seen)
            SleepMs(5);
    }
    EXPECT_TRUE(seen) << "root takes every user's processes";
    const int status = RunAsUser(kOwnerUid, [&] {
        bool self = false;
        for (const auto& p : ListProcesses()) {
            if (p.pid == theirs)
                return 1;
            self |= p.pid == ::getpid();
        }
        return self ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: another user's process was listed; 2: our own was not";
    ::kill(theirs, SIGKILL);
    ::waitpid(theirs, nullptr, 0);
}

// A folder that another user made, where a lock file can be planted.
class TheirFolder {
  public:
    explicit TheirFolder(fs::path path) : path_(std::move(path)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::permissions(path_, fs::perms::all, fs::perm_options::replace);
        [[maybe_unused]] int r = ::chown(path_.c_str(), kOtherUid, kOtherUid);
    }
    ~TheirFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Another user's lock file, locked by them, wherever `file` is: what kept the owner's program
// from starting when the lock lived in /tmp.
int PlantLockedFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] int r = ::fchown(fd, kOtherUid, kOtherUid);
        ::flock(fd, LOCK_EX | LOCK_NB);
    }
    return fd;
}

TEST(InstanceLockOwner, AnotherUserCanNeitherHoldTheLockFirstNorPlantItsFolder) {
    SKIP_UNLESS_ROOT();
    const std::string lockName = "rigown_lock_" + std::to_string(::getpid());
    const fs::path tmpFolder = "/tmp/ormix-" + std::to_string(kOwnerUid);
    const fs::path base = fs::temp_directory_path() / ("rigown_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "cache");
    ASSERT_EQ(::chown((base / "cache").c_str(), kOwnerUid, kOwnerUid), 0);
    fs::permissions(base, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);

    struct Case {
        const char* what;
        // Prepares what the other user left; returns their locked file's descriptor or -1.
        std::function<int()> plant;
        const char* runtimeDir;  // XDG_RUNTIME_DIR for the owner, or nullptr
    };
    const fs::path theirRun = base / "their-run";
    std::vector<std::unique_ptr<TheirFolder>> folders;
    const Case cases[] = {
        {"their locked file where the lock used to be (/tmp/<name>-<uid>.lock)",
         [&] {
             return PlantLockedFile("/tmp/" + lockName + "-" + std::to_string(kOwnerUid) + ".lock");
         },
         nullptr},
        {"their folder, open to all, under the owner's folder name, with a locked file",
         [&] {
             folders.push_back(std::make_unique<TheirFolder>(tmpFolder));
             return PlantLockedFile(tmpFolder / (lockName + ".lock"));
         },
         nullptr},
        {"a link under the owner's folder name to their folder",
         [&] {
             const fs::path target = base / "their-target";
             folders.push_back(std::make_unique<TheirFolder>(target));
             [[maybe_unused]] int r = ::symlink(target.c_str(), tmpFolder.c_str());
             r = ::lchown(tmpFolder.c_str(), kOtherUid, kOtherUid);
             return PlantLockedFile(target / (lockName + ".lock"));
         },
         nullptr},
        {"XDG_RUNTIME_DIR names their folder, with a locked file",
         [&] {
             folders.push_back(std::make_unique<TheirFolder>(theirRun));
             return PlantLockedFile(theirRun / (lockName + ".lock"));
         },
         theirRun.c_str()},
    };
    for (const Case& c : cases) {
        fs::remove_all(tmpFolder);
        folders.clear();
        const int held = c.plant();
        const int status = RunAsUser(kOwnerUid, [&] {
            if (c.runtimeDir != nullptr)
                ::setenv("XDG_RUNTIME_DIR", c.runtimeDir, 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
            InstanceLock::Failure failure;
            auto lock = InstanceLock::Acquire(lockName, &failure);
            if (!lock)
                return 1;
            // The lock and the socket live in a folder of the owner's alone.
            const fs::path socket = InstanceSocketPath(lockName);
            struct stat st {};
            if (socket.empty() || ::lstat(socket.parent_path().c_str(), &st) != 0 ||
                !S_ISDIR(st.st_mode) || st.st_uid != kOwnerUid || (st.st_mode & 077) != 0)
                return 2;
            // And it still excludes a second copy.
            InstanceLock::Failure second;
            if (InstanceLock::Acquire(lockName, &second) || !second.anotherCopy)
                return 3;
            return 0;
        });
        EXPECT_EQ(status, 0) << c.what
                             << " (1: no lock; 2: not a private folder; 3: no "
                                "exclusion)";
        if (held >= 0)
            ::close(held);
    }
    fs::remove_all(tmpFolder);
    ::unlink(("/tmp/" + lockName + "-" + std::to_string(kOwnerUid) + ".lock").c_str());
    fs::remove_all(base);
}

// The running copy takes requests from its own user only, even when the socket's file mode
// let another user connect.
TEST(LocalLineOwner, NoLineIsExchangedWithAnotherUser) {
    SKIP_UNLESS_ROOT();
    const fs::path dir = fs::temp_directory_path() / ("rigown_sock_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all, fs::perm_options::replace);
    const fs::path path = dir / "open.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    // Root listens; another user's line is refused by the sender itself, and the listener can
    // tell the other user's connection from its own.
    const int status = RunAsUser(kOwnerUid, [&] {
        if (SendLocalLine(path, "stop", 2000))
            return 1;
        return 0;
    });
    EXPECT_EQ(status, 0) << "a line went to another user's listener";
    const int theirs = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(theirs, 0) << "the other user did connect";
    EXPECT_FALSE(LocalPeerIsSameUser(theirs));
    ::close(theirs);
    ASSERT_TRUE(SendLocalLine(path, "stop", 2000));
    const int ours = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(ours, 0);
    EXPECT_TRUE(LocalPeerIsSameUser(ours));
    ::close(ours);
    EXPECT_FALSE(LocalPeerIsSameUser(-1));
    ::close(listener);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
