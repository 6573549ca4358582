#include "platform/shared_memory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/users.h"

// How blocks made here are told apart from blocks made by other programs.
//
// The creator holds a shared flock on the object for its whole life. Beside the object it
// writes a small "owner mark" object ("/NAME.owner") holding the device and inode of the block
// it made. A block is stale (left by a crashed creator) when the mark names exactly this block
// and nobody holds a lock on it. Blocks published by games or bridges have no mark, so they are
// never taken for stale, even though nobody locks them.
//
// /dev/shm is shared by every local user, so a name proves nothing about who made the object.
// Every open looks at the object it got (fstat on the descriptor, never the name again): an
// object of another user is not taken (root takes every user's, see users.h), one that is not a
// plain file (a FIFO, a device) is never taken, and links under a name are not followed.

namespace platform {
namespace {

constexpr mode_t kMode = 0600;  // the same user only: games, plug-ins and this suite share it

// Flags of every open of an existing object: no link is followed, and a FIFO planted under the
// name cannot make the open wait for a writer.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Where glibc keeps the objects; only used to name the owner of one we may not open.
constexpr const char* kShmDir = "/dev/shm";

struct OwnerMark {
    uint64_t dev;
    uint64_t ino;
};

std::string MarkName(const std::string& posixName) {
    return posixName + ".owner";
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Opens an existing object read-only or read-write and checks what it got: a plain file, owned
// by this user (or, with `anyTakenOwner`, by anyone whose objects this process takes). On
// success `st` describes the object held. Fails with errno EACCES for an object refused here.
int OpenChecked(const std::string& posixName, int accessFlags, bool anyTakenOwner,
                struct stat& st) {
    Fd fd(::shm_open(posixName.c_str(), accessFlags | kOpenFlags, 0));
    if (fd.get() < 0)
        return -1;
    if (::fstat(fd.get(), &st) != 0)
        return -1;
    const unsigned owner = static_cast<unsigned>(st.st_uid);
    const bool ownerOk = anyTakenOwner ? MayTakeObjectOf(owner) : owner == CurrentUserId();
    if (!S_ISREG(st.st_mode) || !ownerOk) {
        errno = EACCES;
        return -1;
    }
    return fd.release();
}

bool ReadMark(const std::string& posixName, OwnerMark& mark) {
    struct stat st {};
    // A mark of another user's would let them name one of our blocks as stale.
    Fd fd(OpenChecked(MarkName(posixName), O_RDONLY, false, st));
    if (fd.get() < 0)
        return false;
    return ::pread(fd.get(), &mark, sizeof mark, 0) == static_cast<ssize_t>(sizeof mark);
}

bool WriteMark(const std::string& posixName, const struct stat& st) {
    Fd fd(::shm_open(MarkName(posixName).c_str(), O_RDWR | O_CREAT | kOpenFlags, kMode));
    struct stat own {};
    // Another user's object under the mark's name is neither written nor trusted later.
    if (fd.get() < 0 || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) ||
        static_cast<unsigned>(own.st_uid) != CurrentUserId() || ::ftruncate(fd.get(), 0) != 0)
        return false;
    OwnerMark mark{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return ::pwrite(fd.get(), &mark, sizeof mark, 0) == static_cast<ssize_t>(sizeof mark);
}

bool SameObject(const struct stat& st, const OwnerMark& mark) {
    return static_cast<uint64_t>(st.st_dev) == mark.dev &&
           static_cast<uint64_t>(st.st_ino) == mark.ino;
}

// Absent: no object. Live: an object of this user's (a live block, a game's). Foreign: a plain
// object of another user's. NotAnObject: a FIFO, a folder or the like under the name.
// Reclaimed: a stale block of ours was removed.
enum class Probe { Absent, Live, Foreign, NotAnObject, Reclaimed };

Probe Classify(const struct stat& st, unsigned* owner) {
    if (owner != nullptr)
        *owner = static_cast<unsigned>(st.st_uid);
    if (!S_ISREG(st.st_mode))
        return Probe::NotAnObject;
    return static_cast<unsigned>(st.st_uid) == CurrentUserId() ? Probe::Live : Probe::Foreign;
}

// The owner of an object that cannot be opened here (mode 0600 of another user).
Probe ForeignByName(const std::string& posixName, unsigned* owner) {
    struct stat st {};
    const std::string path = std::string(kShmDir) + posixName;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? Probe::Absent : Probe::Live;
    return Classify(st, owner);
}

// Looks at an existing object of that name and removes it when it is a stale block of ours.
// `owner` receives the owner of a foreign object.
Probe ProbeAndReclaim(const std::string& posixName, unsigned* owner = nullptr) {
    Fd fd(::shm_open(posixName.c_str(), O_RDONLY | kOpenFlags, 0));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return Probe::Absent;
        return ForeignByName(posixName, owner);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Probe::Live;
    if (const Probe kind = Classify(st, owner); kind != Probe::Live)
        return kind;
    OwnerMark mark{};
    if (!ReadMark(posixName, mark) || !SameObject(st, mark))
        return Probe::Live;
    // A live creator holds a shared lock; getting the exclusive one proves it is gone.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return Probe::Live;
    // The name may have been reclaimed and made again meanwhile: only remove it while it still
    // names the block we hold.
    Fd again(::shm_open(posixName.c_str(), O_RDONLY | kOpenFlags, 0));
    struct stat st2 {};
    if (again.get() >= 0 && ::fstat(again.get(), &st2) == 0 && SameObject(st2, mark)) {
        ::shm_unlink(posixName.c_str());
        ::shm_unlink(MarkName(posixName).c_str());
        return Probe::Reclaimed;
    }
    return again.get() >= 0 ? Probe::Live : Probe::Absent;
}

// Removes a block whose creation failed half-way, and its mark unless that is another user's
// (root could remove it, but it is not ours to remove).
void UnlinkUnfinished(const std::string& posixName) {
    ::shm_unlink(posixName.c_str());
    struct stat st {};
    const std::string mark = std::string(kShmDir) + MarkName(posixName);
    if (::lstat(mark.c_str(), &st) == 0 && static_cast<unsigned>(st.st_uid) == CurrentUserId())
        ::shm_unlink(MarkName(posixName).c_str());
}

}  // namespace

std::string ShmNameFor(std::string_view name) {
    for (std::string_view prefix : {std::string_view("Local\\"), std::string_view("Global\\")}) {
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    // Leave room for the ".owner" mark beside it.
    if (name.empty() || name.size() + 6 > NAME_MAX)
        return {};
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || name == "." || name == "..")
        return {};
    return "/" + std::string(name);
}

std::unique_ptr<SharedMemory> SharedMemory::Create(std::string_view name, size_t size, bool map) {
    std::string posixName = ShmNameFor(name);
    if (posixName.empty() || size == 0)
        return nullptr;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Fd fd(::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kMode));
        if (fd.get() < 0) {
            if (errno != EEXIST)
                return nullptr;
            const Probe probe = ProbeAndReclaim(posixName);
            if (probe != Probe::Absent && probe != Probe::Reclaimed)
                return nullptr;
            continue;
        }
        struct stat st {};
        if (::flock(fd.get(), LOCK_SH) != 0 || ::fstat(fd.get(), &st) != 0 ||
            ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || !WriteMark(posixName, st)) {
            UnlinkUnfinished(posixName);
            return nullptr;
        }
        void* p =
            map ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0) : nullptr;
        if (p == MAP_FAILED) {
            UnlinkUnfinished(posixName);
            return nullptr;
        }
        std::unique_ptr<SharedMemory> shm(new SharedMemory());
        shm->fd_ = fd.release();
        shm->data_ = p;
        shm->size_ = size;
        shm->owner_ = true;
        shm->posixName_ = std::move(posixName);
        return shm;
    }
    return nullptr;
}

std::unique_ptr<SharedMemory> SharedMemory::Open(std::string_view name, bool writable) {
    std::string posixName = ShmNameFor(name);
    if (posixName.empty())
        return nullptr;
    struct stat st {};
    Fd fd(OpenChecked(posixName, writable ? O_RDWR : O_RDONLY, true, st));
    if (fd.get() < 0 || st.st_size <= 0)
        return nullptr;
    size_t size = static_cast<size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                     fd.get(), 0);
    if (p == MAP_FAILED)
        return nullptr;
    std::unique_ptr<SharedMemory> shm(new SharedMemory());
    // The descriptor stays open for ReadAt() and CurrentSize().
    shm->fd_ = fd.release();
    shm->data_ = p;
    shm->size_ = size;
    shm->posixName_ = std::move(posixName);
    return shm;
}

std::unique_ptr<SharedMemory> SharedMemory::OpenDescriptor(std::string_view name, int openFlags,
                                                           bool thisUserOnly) {
    std::string posixName = ShmNameFor(name);
    if (posixName.empty())
        return nullptr;
    struct stat st {};
    Fd fd(OpenChecked(posixName, openFlags, !thisUserOnly, st));
    if (fd.get() < 0 || st.st_size <= 0)
        return nullptr;
    std::unique_ptr<SharedMemory> shm(new SharedMemory());
    shm->fd_ = fd.release();
    shm->size_ = static_cast<size_t>(st.st_size);
    shm->posixName_ = std::move(posixName);
    return shm;
}

std::unique_ptr<SharedMemory> SharedMemory::OpenForCopy(std::string_view name) {
    return OpenDescriptor(name, O_RDONLY, false);
}

std::unique_ptr<SharedMemory> SharedMemory::OpenUnmapped(std::string_view name, bool thisUserOnly) {
    return OpenDescriptor(name, O_RDWR, thisUserOnly);
}

bool SharedMemory::WriteAt(size_t offset, const void* data, size_t size) const {
    if (fd_ < 0 || data == nullptr || offset > static_cast<size_t>(INT64_MAX))
        return false;
    const auto* src = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, src + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SharedMemory::Resize(size_t size) const {
    return fd_ >= 0 && size <= static_cast<size_t>(INT64_MAX) &&
           ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

namespace {

bool SetByteLock(int fd, short type, size_t offset, size_t length) {
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = static_cast<off_t>(offset);
    lk.l_len = static_cast<off_t>(length);
    // Open-file-description locks: owned by this descriptor, not shared by the whole process,
    // and independent of the flock() that marks the creator as alive.
    return ::fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

}  // namespace

bool SharedMemory::TryLockBytes(size_t offset, size_t length) const {
    return fd_ >= 0 && length > 0 && SetByteLock(fd_, F_WRLCK, offset, length);
}

void SharedMemory::UnlockBytes(size_t offset, size_t length) const {
    if (fd_ >= 0 && length > 0)
        SetByteLock(fd_, F_UNLCK, offset, length);
}

size_t SharedMemory::ReadUpTo(size_t offset, void* out, size_t size) const {
    if (fd_ < 0 || out == nullptr || offset > static_cast<size_t>(INT64_MAX))
        return 0;
    auto* dest = static_cast<unsigned char*>(out);
    size_t done = 0;
    // pread on a shared-memory object stops at its current end instead of faulting, which is
    // what makes copies safe against a writer that shrinks the object meanwhile.
    while (done < size) {
        const ssize_t n = ::pread(fd_, dest + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        const size_t asked = size - done;
        done += static_cast<size_t>(n);
        // Less than asked means the object ends there: asking again would only bring the 0 that
        // says so, and a copy per tick should cost one call.
        if (static_cast<size_t>(n) < asked)
            break;
    }
    return done;
}

bool SharedMemory::ReadAt(size_t offset, void* out, size_t size) const {
    if (size == 0)
        return fd_ >= 0;
    return ReadUpTo(offset, out, size) == size;
}

size_t SharedMemory::CurrentSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<size_t>(st.st_size);
}

bool SharedMemory::StillNamed() const {
    if (fd_ < 0 || posixName_.empty())
        return false;
    struct stat held {};
    if (::fstat(fd_, &held) != 0)
        return false;
    Fd named(::shm_open(posixName_.c_str(), O_RDONLY | kOpenFlags, 0));
    struct stat now {};
    if (named.get() < 0 || ::fstat(named.get(), &now) != 0)
        return false;
    return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

bool SharedMemory::HeldByLiveProcess() const {
    if (fd_ < 0)
        return false;
    if (owner_)
        return true;
    // Any record lock, from byte 0 to the end of every possible range: the publisher chooses
    // which bytes it locks.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    // A flock cannot be asked about, only tried. This handle never holds one otherwise, so
    // taking the exclusive lock and dropping it at once changes nobody else's.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd_, LOCK_UN);
    return false;
}

bool SharedMemory::Exists(std::string_view name) {
    std::string posixName = ShmNameFor(name);
    if (posixName.empty())
        return false;
    unsigned owner = 0;
    switch (ProbeAndReclaim(posixName, &owner)) {
        case Probe::Live:
            return true;
        case Probe::Foreign:
            return MayTakeObjectOf(owner);
        case Probe::NotAnObject:
        case Probe::Absent:
        case Probe::Reclaimed:
            break;
    }
    return false;
}

bool SharedMemory::HeldByOtherUser(std::string_view name, unsigned* owner) {
    std::string posixName = ShmNameFor(name);
    if (posixName.empty())
        return false;
    // The owner mark beside a block is part of its name: a foreign one makes Create() fail too.
    for (const std::string& held : {posixName, MarkName(posixName)}) {
        unsigned uid = 0;
        const Probe probe = ProbeAndReclaim(held, &uid);
        if (probe == Probe::Foreign || probe == Probe::NotAnObject) {
            if (owner != nullptr)
                *owner = uid;
            return true;
        }
    }
    return false;
}

SharedMemory::~SharedMemory() {
    Release();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : fd_(other.fd_),
      data_(other.data_),
      size_(other.size_),
      owner_(other.owner_),
      posixName_(std::move(other.posixName_)) {
    other.fd_ = -1;
    other.data_ = nullptr;
    other.size_ = 0;
    other.owner_ = false;
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        data_ = other.data_;
        size_ = other.size_;
        owner_ = other.owner_;
        posixName_ = std::move(other.posixName_);
        other.fd_ = -1;
        other.data_ = nullptr;
        other.size_ = 0;
        other.owner_ = false;
    }
    return *this;
}

void SharedMemory::Release() {
    if (data_ != nullptr)
        ::munmap(data_, size_);
    if (owner_) {
        // Unlink before dropping the lock so nobody can see our block as stale in between.
        ::shm_unlink(posixName_.c_str());
        ::shm_unlink(MarkName(posixName_).c_str());
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    size_ = 0;
    owner_ = false;
}

}  // namespace platform
