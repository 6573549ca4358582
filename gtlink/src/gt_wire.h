/// @file gt_wire.h
/// @brief Little-endian reads and writes of packet words, independent of the host's byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace gtlink {

// Builds the value low byte first, so bytes 78 56 34 12 give 0x12345678 whatever the host's byte
// order.
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t LoadU16(const std::uint8_t* p) {
    // The bytes are promoted to int before the shift and the result is narrowed back; for example,
    // bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline float LoadF32(const std::uint8_t* p) {
    const std::uint32_t bits = LoadU32(p);
    float value;
    // memcpy reinterprets the 32 bits as a float without the strict-aliasing problems of a pointer
    // cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    // Each cast keeps only the low byte of the shifted value, so the least significant byte is
    // written first.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreF32(std::uint8_t* p, float v) {
    // This mirrors LoadF32: the float's bits are copied into an integer and then stored low byte
    // first.
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    StoreU32(p, bits);
}

}  // namespace gtlink
