/// @file gt_packet.h
/// @brief The fields of a decrypted telemetry packet that the driver uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gtlink {

/// Flag bits of the word at 0x8E.
inline constexpr std::uint16_t kFlagOnTrack = 1u << 0;
inline constexpr std::uint16_t kFlagPaused = 1u << 1;
inline constexpr std::uint16_t kFlagLoading = 1u << 2;

/// One decrypted packet (little-endian on the wire; offsets in the comments).
struct Packet {
    std::uint32_t magic = 0;    ///< 0x00
    float velocity[3] = {};     ///< 0x10: world velocity x, y, z
    float rotation[4] = {};     ///< 0x1C: orientation quaternion x, y, z, w
    float f3C = 0;              ///< 0x3C
    float f4C = 0;              ///< 0x4C: speed, m/s
    float f50 = 0;              ///< 0x50
    float f58 = 0;              ///< 0x58
    float f5C = 0;              ///< 0x5C
    float f60[4] = {};          ///< 0x60-0x6C
    std::uint16_t word8A = 0;   ///< 0x8A
    std::uint16_t flags = 0;    ///< 0x8E: kFlag* bits
    std::uint8_t gearByte = 0;  ///< 0x90: low 4 bits are the gear
    std::uint8_t byte91 = 0;    ///< 0x91
    std::uint8_t byte92 = 0;    ///< 0x92
    float roadNormal[3] = {};   ///< 0x94: road plane normal x, y, z
    float fA4[4] = {};          ///< 0xA4-0xB0
    float fB4[4] = {};          ///< 0xB4-0xC0
    float fC4[12] = {};         ///< 0xC4-0xF0
    float fF4 = 0;              ///< 0xF4
    float fF8 = 0;              ///< 0xF8
    float fFC[10] = {};         ///< 0xFC-0x120
};

/// Reads the fields of a decrypted packet. Empty when fewer than kPacketBytes bytes are given.
std::optional<Packet> DecodePacket(const std::uint8_t* data, std::size_t size);

/// Writes `packet` into a zeroed buffer of kPacketBytes bytes (the console simulator's side).
void EncodePacket(const Packet& packet, std::uint8_t* out);

/// True when every float of the packet is finite.
bool AllFinite(const Packet& packet);

}  // namespace gtlink
