#pragma once

#include <cstddef>
#include <cstdint>

#include "ormcs/internal_out_record.h"
#include "platform/socket.h"

/// The internal output: one UDP broadcast frame ("INT001") carrying the controller state and the
/// latest telemetry, for other programs on the local network to watch the platform.
namespace engine {

/// Field value sent for a scaled double that does not fit a signed 32-bit integer (or is NaN).
inline constexpr std::uint32_t kInternalOutOutOfRange = 0x80000000u;

/// `value` x `factor`, truncated toward zero to int32, as the unsigned field value; products
/// outside the int32 range and NaN give kInternalOutOutOfRange.
std::uint32_t ScaleInternalField(double value, double factor);

/// Fills the 265-byte frame for `record`: STX, "INT001", 32 fields of 8 upper-case hex digits,
/// ETX, and the exclusive-or of bytes 1..263. Builds on the caller's buffer, no allocation.
void BuildInternalFrame(const InternalOutRecord& record,
                        std::uint8_t (&frame)[kInternalOutFrameBytes]);

/// The process-wide broadcast socket of the internal output. Created at start-up and closed at
/// exit on the user-interface thread, used for sending only by the run thread in between; like
/// the rest of the engine it is not locked.
class InternalOutput {
  public:
    /// Replaces any socket with a new broadcast-enabled UDP socket. False (and no socket) when
    /// the socket library is not started or the socket cannot be made.
    bool Create();
    /// -1 when no socket exists, else the result of closing it (0).
    int Close();
    /// Broadcasts the frame of `record` to the broadcast address, `port`. False when `record`
    /// is null, the socket library is not started, no socket exists, or a send fails.
    bool Send(int port, const InternalOutRecord* record);
    /// True while a socket exists.
    bool HasSocket() const { return socket_.valid(); }

  private:
    platform::Socket socket_;
};

/// The one internal output of the library.
InternalOutput& TheInternalOutput();

}  // namespace engine
