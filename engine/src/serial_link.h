#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/serial_port.h"

namespace engine {

/// The serial side of the board link: one port at a time, found by port number or by the
/// search rule, guarded by one lock (the user-interface thread may ask for the setting while the
/// run thread reads and writes).
class SerialLink {
  public:
    /// Opens port @p portNumber (1-255) at @p baud, or searches (@p portNumber 0). Any open port
    /// is closed first. True when a port is open.
    bool Open(int baud, int portNumber);
    /// Closes the port.
    void Close();
    bool IsOpen();
    /// {baud rate, port number} of the open port; false when none is open.
    bool GetSetting(int out[2]);
    /// Writes every byte within @p timeoutMs (0 = no limit while the device keeps taking
    /// bytes; kStalledWriteMs without progress is a time-out). False on error, time-out or a
    /// drain the device did not finish: the link is then lost, as a TCP link whose write failed.
    /// The unsent rest is discarded and the port closed, so no later command continues the cut
    /// frame and every later request fails until the next Open.
    bool Write(const std::uint8_t* data, std::size_t len, int timeoutMs, bool drain = true);
    /// Waits until what was written is on the wire, without holding the lock meanwhile: reads,
    /// writes and queue checks of other threads go on during the wait. A Close() during it
    /// releases the device when the wait ends. A drain that does not finish within
    /// platform::SerialPort::kDrainTimeoutMs loses the link as a failed write does.
    void Drain();
    /// Bytes the driver still holds for the wire (0 when closed or unknown).
    int OutputQueued();
    /// Line rate of the open port (0 when closed).
    int baud();
    /// Reads what is waiting: bytes read, 0 for nothing, -1 for an error or no open port.
    int Read(std::uint8_t* out, std::size_t size);

    /// Why the last Open failed: each device tried with the OS error and the usual remedy;
    /// empty after a successful open.
    std::string lastError();

    /// The last port tried by the search (for tests).
    int lastPortTried() const { return lastPort_; }

    /// A write with no limit fails when the device takes nothing for this long.
    static constexpr int kStalledWriteMs = 1000;

  private:
    void LoseLocked();
    bool OpenPortLocked(int baud, int portNumber, std::string* error);
    bool SearchLocked(int baud);

    std::mutex mutex_;
    // Shared only with a Drain() in progress, which keeps the device open until it returns.
    std::shared_ptr<platform::SerialPort> port_;
    int baud_ = 0;
    int portNumber_ = 0;
    int lastPort_ = 0;  // 1-255 once a search has run
    int retryCount_ = 0;
    std::string lastError_;
    static constexpr int kRetryLimit = 2;
};

}  // namespace engine
