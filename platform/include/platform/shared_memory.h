#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// Maps a Windows-style object name to a POSIX shared-memory name.
///
/// "Local\NAME" and "Global\NAME" drop their prefix; any other name (for example "$NAME$") is
/// kept literally. The result is "/NAME". Returns an empty string when the mapped name is empty,
/// longer than NAME_MAX, or contains '/' or '\' (shm_open would treat it as a path).
std::string ShmNameFor(std::string_view name);

/// A named shared-memory block mapped into this process (move-only, one owner).
///
/// Blocks made by Create() belong to this process: it holds a shared flock on the object for
/// its life and unlinks the name when the block is destroyed. A block whose name exists but
/// that no live process holds a lock on is left over from a crash; Create() and Exists()
/// reclaim such a block, but only when it carries our mark (created by this class). Blocks
/// published by third parties (games, bridges) carry no lock and are never reclaimed; Open()
/// maps them as they are.
///
/// Every user can make objects under any name, so each open checks the object it got: only
/// plain objects of this user are taken (of every user when TakesEveryUsersObjects(), i.e.
/// root), and names that are links are not followed. A refused object counts as absent for
/// Open*() and Exists(); HeldByOtherUser() tells it apart.
class SharedMemory {
  public:
    /// Creates a new block of `size` bytes (zero-filled), exclusively. Fails (nullptr) when a
    /// live block of that name exists. A stale block made by this class is reclaimed first.
    /// Without `map` nothing is mapped (data() is nullptr): the owner reads and writes through
    /// ReadAt() / WriteAt(), which survive other programs truncating the object.
    static std::unique_ptr<SharedMemory> Create(std::string_view name, size_t size,
                                                bool map = true);

    /// Opens an existing block, read-only or read-write. size() is the object's real size as
    /// the kernel reports it, which callers must check against the record they expect.
    /// Returns nullptr when there is no such block or it is empty.
    static std::unique_ptr<SharedMemory> Open(std::string_view name, bool writable);

    /// Opens an existing block of another program (a game, a bridge) for copying out only:
    /// nothing is mapped and data() is nullptr; use ReadAt() / ReadUpTo(). The writer may shrink
    /// or truncate its object at any time, and touching a mapped page beyond the new end kills
    /// the reader with SIGBUS; a copy through the descriptor just comes back short.
    /// Returns nullptr when there is no such block or it is empty.
    static std::unique_ptr<SharedMemory> OpenForCopy(std::string_view name);

    /// Opens an existing block for reading and writing through the descriptor only (ReadAt(),
    /// WriteAt()); nothing is mapped, so another program shrinking the object cannot fault us.
    /// Returns nullptr when there is no such block or it is empty. With `thisUserOnly` an
    /// object of another user is refused even by root (a block this user's programs make for
    /// each other, never a game's).
    static std::unique_ptr<SharedMemory> OpenUnmapped(std::string_view name,
                                                      bool thisUserOnly = false);

    /// True when a block of that name is present that Open() would take. A stale block of ours
    /// is reclaimed and reported as absent.
    static bool Exists(std::string_view name);

    /// True when the name, or the owner mark beside it, is held by an object of another user
    /// (even for root, whose objects these are not) or by something that is not a plain object;
    /// `owner` then receives its user id. Create() cannot take such a name.
    static bool HeldByOtherUser(std::string_view name, unsigned* owner = nullptr);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    /// Start of the mapping.
    void* data() const { return data_; }
    /// Length of the mapping in bytes.
    size_t size() const { return size_; }
    /// True when this object created the block (and will unlink it).
    bool owner() const { return owner_; }

    /// Copies exactly `size` bytes at `offset` of the object into `out`. False, with `out`
    /// partly written, when the object (as it is now) ends before offset + size or on a read
    /// error. Never faults, however the writer resized the object.
    bool ReadAt(std::size_t offset, void* out, std::size_t size) const;

    /// Copies up to `size` bytes at `offset` into `out` and returns how many were copied: fewer
    /// when the object ends earlier, 0 on a read error. One read unless a signal interrupts it,
    /// so asking for one byte more than a record also tells a longer object without an fstat.
    std::size_t ReadUpTo(std::size_t offset, void* out, std::size_t size) const;

    /// Copies `size` bytes into the object at `offset` through the descriptor (growing it when
    /// it ends earlier). False on a write error or when opened read-only.
    bool WriteAt(std::size_t offset, const void* data, std::size_t size) const;

    /// Sets the object's size (restores a block another program truncated).
    bool Resize(std::size_t size) const;

    /// Takes an exclusive advisory lock on bytes [offset, offset + length) of the object without
    /// waiting. The lock belongs to this open object (not the process), so two opens in one
    /// process exclude each other too; it is dropped by UnlockBytes() or when this object goes.
    /// Other processes only see it when they lock the same bytes.
    bool TryLockBytes(std::size_t offset, std::size_t length) const;
    void UnlockBytes(std::size_t offset, std::size_t length) const;

    /// The object's size now as the kernel reports it (it may differ from size(), the length
    /// seen at open); 0 on error.
    std::size_t CurrentSize() const;

    /// True while a live process holds a lock on the object: the shared flock Create() keeps, or
    /// a POSIX record lock anywhere in it. Under Wine, LockFileEx becomes a record lock that the
    /// Wine server takes on the file for the locking process, which is how the shared-memory
    /// bridge and the game-side plug-ins mark the files they publish in /dev/shm as theirs (a
    /// flock taken inside Wine is not seen here, nor the other way round). A lock goes with
    /// its process, however that ended: an object nobody holds was left by a publisher that is
    /// gone, and its content is the last thing it wrote. Always true on a block this handle
    /// created.
    bool HeldByLiveProcess() const;

    /// True when the block's name still leads to the object this handle holds (same device and
    /// inode). False once the name was removed, or removed and made again by a new writer: a
    /// game that quit and started again publishes a new object under the old name, and the one
    /// still held here will never change again.
    bool StillNamed() const;

  private:
    SharedMemory() = default;
    void Release();
    /// An unmapped handle on an existing, non-empty object, opened with `openFlags`.
    static std::unique_ptr<SharedMemory> OpenDescriptor(std::string_view name, int openFlags,
                                                        bool thisUserOnly);

    int fd_ = -1;
    void* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
    std::string posixName_;
};

}  // namespace platform
