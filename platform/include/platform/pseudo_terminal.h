#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

/// The controlling side of a pseudo-terminal: programs open `devicePath()` as a serial port,
/// and whatever they write arrives here (and the other way round). Used by the board
/// simulator and by tests that need a serial peer without hardware.
class PseudoTerminal {
  public:
    /// Creates a new pseudo-terminal in raw mode. nullptr on failure.
    static std::unique_ptr<PseudoTerminal> Create();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// Path of the device side, e.g. /dev/pts/7.
    const std::string& devicePath() const { return path_; }
    /// Reads what is waiting without blocking: bytes read, 0 when nothing waits (also while no
    /// program has the device open), -1 on error.
    int Read(void* out, size_t size);
    /// Waits at most `timeoutMs` for input. True when something can be read.
    bool WaitReadable(int timeoutMs);
    /// Writes all bytes, waiting at most `timeoutMs` in total. Returns bytes written or -1.
    int Write(const void* data, size_t size, int timeoutMs);
    int fd() const { return fd_; }

  private:
    PseudoTerminal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

}  // namespace platform
