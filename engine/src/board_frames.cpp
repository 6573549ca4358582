/*
 * Encodes actuator commands as ASCII-hex frames. Each frame is STX, a type character, 22 shared
 * digits, an optional mode digit, ETX and an XOR check byte. The legacy '!' frame and the current
 * '#' frame differ only in that mode digit. UsesCurrentFrame picks between them from the first
 * character of the board's version.
 */
#include "board_frames.h"

namespace engine {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the 22 digits shared by both actuator frames, starting at out[2]; returns the index
// after them.
std::size_t WriteCommonDigits(const ActuatorFrameFields& f, std::uint8_t* out) {
    // Digit layout from out[2]: axis 1, accel 4, decel 4, speed 4, position 4, vibration flag 1,
    // period 2, amplitude 2. The digits end before index 24.
    std::size_t i = 2;
    WriteHex(out + i, 1, static_cast<std::uint32_t>(f.axis));
    i += 1;
    WriteHex(out + i, 4, static_cast<std::uint32_t>(f.accel));
    i += 4;
    WriteHex(out + i, 4, static_cast<std::uint32_t>(f.decel));
    i += 4;
    WriteHex(out + i, 4, static_cast<std::uint32_t>(f.speed));
    i += 4;
    WriteHex(out + i, 4, static_cast<std::uint32_t>(f.position));
    i += 4;
    WriteHex(out + i, 1, f.vibration ? 1U : 0U);
    i += 1;
    WriteHex(out + i, 2, static_cast<std::uint32_t>(f.period));
    i += 2;
    WriteHex(out + i, 2, static_cast<std::uint32_t>(f.amplitude));
    i += 2;
    return i;
}

}  // namespace

std::uint8_t BlockCheck(const std::uint8_t* data, std::size_t len) {
    std::uint8_t bcc = 0;
    for (std::size_t i = 0; i < len; ++i) {
        bcc ^= data[i];
    }
    return bcc;
}

void WriteHex(std::uint8_t* out, std::size_t digits, std::uint32_t value) {
    for (std::size_t i = 0; i < digits; ++i) {
        // Only the low 4*digits bits are written, so 0x12345 in four digits comes out as "2345".
        const unsigned shift = static_cast<unsigned>(4 * (digits - 1 - i));
        out[i] = static_cast<std::uint8_t>(kHexDigits[(value >> shift) & 0xFU]);
    }
}

std::size_t BuildLegacyActuatorFrame(const ActuatorFrameFields& f, std::uint8_t* out) {
    out[0] = kStx;
    out[1] = '!';
    std::size_t i = WriteCommonDigits(f, out);
    out[i++] = kEtx;
    // The check covers out[1] through the ETX and leaves STX out. Here that is 24 bytes, and the
    // check lands at index 25, giving a 26-byte frame.
    out[i] = BlockCheck(out + 1, i - 1);
    return i + 1;
}

std::size_t BuildCurrentActuatorFrame(const ActuatorFrameFields& f, int mode, std::uint8_t* out) {
    out[0] = kStx;
    out[1] = '#';
    std::size_t i = WriteCommonDigits(f, out);
    WriteHex(out + i, 1, static_cast<std::uint32_t>(mode));
    ++i;
    out[i++] = kEtx;
    // The same check runs over out[1..25] with the mode digit included, giving 27 bytes.
    out[i] = BlockCheck(out + 1, i - 1);
    return i + 1;
}

bool UsesCurrentFrame(char firstVersionChar) {
    // The signed char cast makes bytes above 0x7F negative, so they select the legacy frame. '6'
    // to '9' and letters select the current one.
    return static_cast<signed char>(firstVersionChar) >= static_cast<signed char>('6');
}

}  // namespace engine
