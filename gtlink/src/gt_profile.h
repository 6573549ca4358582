/// @file gt_profile.h
/// @brief The two console protocols the driver speaks, one program profile each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gtlink {

/// Bytes of one telemetry packet (the heartbeat 'A' variant).
inline constexpr std::size_t kPacketBytes = 296;
/// First word of every packet after decryption.
inline constexpr std::uint32_t kPacketMagic = 0x47375330;
/// Mask that turns the packet's nonce seed into the first nonce word.
inline constexpr std::uint32_t kNonceMask = 0xDEADBEAF;
/// Bytes of the cipher key: the first 32 bytes of the profile's key text.
inline constexpr std::size_t kKeyBytes = 32;

/// What differs between `gtlink` and `gtlink7`: the ports and the key text.
struct Profile {
    std::string_view program;     ///< program name, for logs and the instance lock
    std::uint16_t heartbeatPort;  ///< the console listens for heartbeats here
    std::uint16_t receivePort;    ///< packets arrive here, bound on every local address
    std::string_view keyText;     ///< its first kKeyBytes bytes are the cipher key
    char heartbeat;               ///< the one-byte request the console answers with packets
};

/// The earlier console protocol.
inline constexpr Profile kProfileGt{"gtlink", 33339, 33340, "Simulator Interface Packet ver 0.0",
                                    'A'};
/// The newer console protocol.
inline constexpr Profile kProfileGt7{"gtlink7", 33739, 33740,
                                     "Simulator Interface Packet GT7 ver 0.0", 'A'};

static_assert(kProfileGt.keyText.size() >= kKeyBytes && kProfileGt7.keyText.size() >= kKeyBytes);

}  // namespace gtlink
