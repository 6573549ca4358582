#pragma once

#include <cstddef>
#include <cstdint>

/// Byte frames sent to the controller board: ASCII hexadecimal between STX and ETX, closed by an
/// exclusive-or block check character.
namespace engine {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kVersionReply = 0x26;  // '&'

inline constexpr std::uint8_t kIsFrame[4] = {0x02, 0x41, 0x39, 0x03};
inline constexpr std::uint8_t kInitFrame[4] = {0x02, 0x52, 0x03, 0x51};
inline constexpr std::uint8_t kVersionFrame[4] = {0x02, 0x26, 0x03, 0x25};

inline constexpr std::size_t kLegacyFrameSize = 26;
inline constexpr std::size_t kCurrentFrameSize = 27;
inline constexpr std::size_t kMaxActuatorFrameSize = kCurrentFrameSize;

/// Fields of one actuator frame.
struct ActuatorFrameFields {
    int axis = 0;
    int accel = 0;
    int decel = 0;
    int speed = 0;
    int position = 0;
    bool vibration = false;
    int period = 0;
    int amplitude = 0;
};

/// Exclusive-or of @p len bytes.
std::uint8_t BlockCheck(const std::uint8_t* data, std::size_t len);

/// Writes the low 4*digits bits of @p value as upper-case hex digits, most significant first.
void WriteHex(std::uint8_t* out, std::size_t digits, std::uint32_t value);

/// Builds the legacy ('!') actuator frame into @p out; returns kLegacyFrameSize.
std::size_t BuildLegacyActuatorFrame(const ActuatorFrameFields& f, std::uint8_t* out);

/// Builds the current ('#') actuator frame with its mode digit; returns kCurrentFrameSize.
std::size_t BuildCurrentActuatorFrame(const ActuatorFrameFields& f, int mode, std::uint8_t* out);

/// True when a board that reported @p firstVersionChar understands the current frame
/// (the character compared as a signed char against '6').
bool UsesCurrentFrame(char firstVersionChar);

}  // namespace engine
