#include "gt_cipher.h"

#include <sodium.h>

#include <cstring>

#include "gt_profile.h"
#include "gt_wire.h"

namespace gtlink {

void MakeNonce(std::uint32_t seed, std::uint32_t mask, std::uint8_t nonce[8]) {
    StoreU32(nonce, seed ^ mask);
    StoreU32(nonce + 4, seed);
}

void Salsa20Xor(std::uint8_t* data, std::size_t size, std::string_view keyText,
                const std::uint8_t nonce[8]) {
    static_assert(crypto_stream_salsa20_KEYBYTES == kKeyBytes);
    static_assert(crypto_stream_salsa20_NONCEBYTES == 8);
    if (data == nullptr || size == 0 || keyText.size() < kKeyBytes)
        return;
    // Picks the fastest implementation for this CPU; safe to call from any thread, any number
    // of times. Without it the portable implementation runs, which gives the same stream.
    if (sodium_init() < 0) {
        // Only its random source can fail to start; the cipher does not need it.
    }
    unsigned char key[kKeyBytes];
    std::memcpy(key, keyText.data(), kKeyBytes);
    crypto_stream_salsa20_xor(data, data, size, nonce, key);
}

void DecryptPacket(std::uint8_t* data, std::size_t size, std::string_view keyText,
                   std::uint32_t mask) {
    if (data == nullptr || size < kNonceSeedOffset + 4)
        return;
    std::uint8_t nonce[8];
    MakeNonce(LoadU32(data + kNonceSeedOffset), mask, nonce);
    Salsa20Xor(data, size, keyText, nonce);
}

void EncryptPacket(std::uint8_t* data, std::size_t size, std::string_view keyText,
                   std::uint32_t mask, std::uint32_t seed) {
    if (data == nullptr || size < kNonceSeedOffset + 4)
        return;
    std::uint8_t nonce[8];
    MakeNonce(seed, mask, nonce);
    Salsa20Xor(data, size, keyText, nonce);
    StoreU32(data + kNonceSeedOffset, seed);
}

}  // namespace gtlink
