// Whether a live process holds a shared-memory object: the lock kinds its publishers take (the
// flock of SharedMemory::Create, the record lock Wine makes of LockFileEx), each held by a child
// process that is then killed, as a game session is.

#include "platform/shared_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

enum class Hold { Flock, ProcessRecordLock, OfdRecordLock };

/// A child that publishes `name` (an object it makes with shm_open), holds it the given way and
/// waits to be killed.
class Publisher {
  public:
    Publisher(const std::string& name, Hold hold) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::shm_open(ShmNameFor(name).c_str(), O_RDWR | O_CREAT, 0600);
            char ok = fd >= 0 && ::ftruncate(fd, 64) == 0 ? 1 : 0;
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = off_t{1} << 40;  // far beyond the object, as the bridge does
            lock.l_len = 1;
            if (hold == Hold::Flock)
                ok = ok && ::flock(fd, LOCK_SH) == 0;
            else if (hold == Hold::ProcessRecordLock)
                ok = ok && ::fcntl(fd, F_SETLK, &lock) == 0;
            else
                ok = ok && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
            (void)!::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Publisher() { Kill(); }
    bool ready() const { return ready_; }
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST(SharedMemoryHolder, FollowsThePublisherNotTheObject) {
    const std::string name = "Local\\rigtest_holder_" + std::to_string(::getpid());
    for (const Hold hold : {Hold::Flock, Hold::ProcessRecordLock, Hold::OfdRecordLock}) {
        SCOPED_TRACE(static_cast<int>(hold));
        Publisher publisher(name, hold);
        ASSERT_TRUE(publisher.ready());
        const auto reader = SharedMemory::OpenForCopy(name);
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->HeldByLiveProcess());
        // Asking takes nothing from the publisher.
        EXPECT_TRUE(reader->HeldByLiveProcess());
        EXPECT_TRUE(SharedMemory::OpenForCopy(name)->HeldByLiveProcess());

        publisher.Kill();
        // The object is left behind, with what the publisher wrote, and nobody holds it.
        EXPECT_FALSE(reader->HeldByLiveProcess());
        const auto later = SharedMemory::OpenForCopy(name);
        ASSERT_NE(later, nullptr);
        EXPECT_FALSE(later->HeldByLiveProcess());
        ::shm_unlink(ShmNameFor(name).c_str());
    }

    // A block made here is held for as long as its handle lives.
    auto own = SharedMemory::Create(name, 64);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->HeldByLiveProcess());
    EXPECT_TRUE(SharedMemory::OpenForCopy(name)->HeldByLiveProcess());
    own.reset();
}

}  // namespace
}  // namespace platform
