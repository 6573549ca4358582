/// @file gt_cipher.h
/// @brief The packet cipher: Salsa20/20 (libsodium) keyed by the profile's key text, with an
/// 8-byte nonce derived from the seed word the console puts at packet offset 0x40.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gtlink {

/// Offset of the nonce seed word in a packet as it travels (it is read before decrypting).
inline constexpr std::size_t kNonceSeedOffset = 0x40;

/// The 8-byte nonce for `seed`: (seed XOR mask, seed) as two little-endian words.
void MakeNonce(std::uint32_t seed, std::uint32_t mask, std::uint8_t nonce[8]);

/// XORs the Salsa20/20 key stream for the first 32 bytes of `keyText` and `nonce`, block counter
/// from 0, over `size` bytes of `data`. `keyText` must hold at least 32 bytes.
void Salsa20Xor(std::uint8_t* data, std::size_t size, std::string_view keyText,
                const std::uint8_t nonce[8]);

/// Decrypts a received packet of `size` bytes (at least 0x44) in place: the seed at 0x40 is read
/// first, then the whole buffer is XORed with the key stream.
void DecryptPacket(std::uint8_t* data, std::size_t size, std::string_view keyText,
                   std::uint32_t mask);

/// The console's side: encrypts a plain packet in place with `seed` and stores the seed at 0x40
/// so the receiver can rebuild the nonce.
void EncryptPacket(std::uint8_t* data, std::size_t size, std::string_view keyText,
                   std::uint32_t mask, std::uint32_t seed);

}  // namespace gtlink
