#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// An open serial device (move-only) set to 8N1 raw mode.
///
/// The device is held exclusively (TIOCEXCL plus a flock, since root ignores TIOCEXCL).
/// Reads never wait; writes wait at most the given time.
class SerialPort {
  public:
    /// Opens `path` at `baud` (any rate the driver accepts, e.g. 250000 or 1000000).
    /// Returns nullptr when the device is missing, in use, or refuses the settings; `error`
    /// (when given) receives the reason.
    static std::unique_ptr<SerialPort> Open(const std::string& path, int baud,
                                            std::string* error = nullptr);

    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /// Longest wait of a drain beyond the wire time of the bytes queued when it starts: a
    /// device that sends nothing for this long has stopped (the TCP link's send time-out).
    static constexpr int kDrainTimeoutMs = 500;

    /// Writes up to `size` bytes, waiting at most `timeoutMs` for the device to take them.
    /// Returns the number written (less than `size` on time-out), or -1 on error. After a
    /// complete write the output is drained to the wire unless `drain` is false (the caller
    /// then watches OutputQueued() itself instead of waiting); a drain that does not end
    /// within kDrainTimeoutMs is an error (-1).
    int Write(const void* data, size_t size, int timeoutMs, bool drain = true);

    /// Waits until every byte written so far is on the wire (what Write does after a complete
    /// write unless told not to), at most `timeoutMs` longer than those bytes need at the
    /// line rate. False when the device did not send them in that time. Safe while another
    /// thread writes or reads the same port.
    bool Drain(int timeoutMs = kDrainTimeoutMs);

    /// Discards what was written but not sent yet, e.g. the rest of a frame cut short, so that
    /// closing neither waits for it nor sends it later.
    void DiscardOutput();

    /// Bytes written but not yet sent by the driver (TIOCOUTQ); 0 when the driver does not say
    /// (pseudo-terminals always report 0).
    int OutputQueued() const;

    /// Reads what is waiting, without blocking: bytes read, 0 if nothing, -1 on error or hang-up.
    int Read(void* out, size_t size);

    /// Changes the line rate. Returns false when the driver refuses it.
    bool SetBaud(int baud);

    /// The line rate the driver reports, or -1.
    int CurrentBaud() const;

    /// Discards unread input and unsent output.
    void Flush();

    /// The device path.
    const std::string& path() const { return path_; }

  private:
    SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

/// The waiting rule of SerialPort::Drain, on its own so that it can be checked without a
/// device whose output stalls. `queued` reports the bytes the driver still holds; between looks
/// it sleeps about the time they need on the wire at `baud` (at least 1 ms). True once none are
/// left; false when `timeoutMs` more than the first look's bytes need on the wire has passed.
bool WaitUntilOutputSent(const std::function<int()>& queued, int baud, int timeoutMs);

/// Serial devices a controller may be on, in port-number order: ttyACM* and ttyUSB* first,
/// then ttyS* that are backed by a real UART, each group sorted by number. The environment
/// variable ORMCS_SERIAL_PORTS (comma-separated device paths) replaces the list.
std::vector<std::string> SerialPortCandidates();

/// The same search over a given copy of /sys/class/tty, without the environment override
/// (used by SerialPortCandidates() and by tests).
std::vector<std::string> SerialPortCandidatesFrom(const std::string& sysClassTty);

/// Device path of port number `portNumber` (1-based, like COM1): the n-th candidate, or empty.
std::string SerialPortPath(int portNumber);

/// Text shown for a port in dialogs: "COM<n> (<path>)", or "COM<n>" when there is no device.
std::string SerialPortDisplayName(int portNumber);

}  // namespace platform
