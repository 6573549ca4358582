// The packet cipher against published Salsa20 vectors, and a packet built field by field here,
// encrypted here with libsodium directly, then decrypted and decoded by the driver.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gt_cipher.h"
#include "gt_packet.h"
#include "gt_profile.h"

namespace {

// Decodes two hex digits at a time; a trailing odd digit is dropped.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// One stored key-stream case: the key and its expected output as hex text, with a name for
// SCOPED_TRACE.
struct Vector {
    const char* name;
    const char* key;     // 32 bytes, hex
    const char* stream;  // the key stream's first bytes for nonce 0, hex
};

// 256-bit key test vectors published with the cipher's evaluation (set 1 vector 0, set 2
// vector 0), IV zero, stream from byte 0.
constexpr Vector kVectors[] = {
    {"set1_vector0", "8000000000000000000000000000000000000000000000000000000000000000",
     "E3BE8FDD8BECA2E3EA8EF9475B29A6E7003951E1097A5C38D23B7A5FAD9F6844"
     "B22C97559E2723C7CBBD3FE4FC8D9A0744652A83E72A9C461876AF4D7EF1A117"},
    {"set2_vector0", "0000000000000000000000000000000000000000000000000000000000000000",
     "9A97F65B9B4C721B960A672145FCA8D4E32E67F9111EA979CE9C4826806AEEE6"},
};

// XOR over all-zero bytes with a zero nonce leaves the key stream itself, so comparing data with
// the stored bytes checks Salsa20Xor's stream directly.
TEST(GtCipher, PublishedKeyStreams) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const auto key = FromHex(v.key);
        const auto expected = FromHex(v.stream);
        std::vector<std::uint8_t> data(expected.size(), 0);
        const std::uint8_t nonce[8] = {};
        // The raw key bytes are passed as a string_view, the same type as a profile's keyText.
        gtlink::Salsa20Xor(data.data(), data.size(),
                           std::string_view(reinterpret_cast<const char*>(key.data()), key.size()),
                           nonce);
        EXPECT_EQ(data, expected);
    }
}

TEST(GtCipher, NonceIsMaskedSeedThenSeedLittleEndian) {
    std::uint8_t nonce[8];
    // The expected first word is 0x11223344 XOR 0xDEADBEAF = 0xCF8F8DEB, stored as EB 8D 8F CF;
    // the seed follows as 44 33 22 11.
    gtlink::MakeNonce(0x11223344, gtlink::kNonceMask, nonce);
    const std::uint8_t expected[8] = {0xEB, 0x8D, 0x8F, 0xCF, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(0, std::memcmp(nonce, expected, 8));
}

// Little-endian writers of the test's own, so the driver's reader is checked against them.
void Put32(std::uint8_t* p, std::uint32_t v) {
    // Writes v low byte first without using StoreU32.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutF(std::uint8_t* p, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(p, bits);
}

// Every used field gets a distinct value: float at offset o holds o / 4 + 0.5.
std::array<std::uint8_t, gtlink::kPacketBytes> PlainPacket() {
    // Starts zeroed, so gaps between fields stay 0.
    std::array<std::uint8_t, gtlink::kPacketBytes> b{};
    Put32(&b[0x00], gtlink::kPacketMagic);
    // These are the offsets of velocity, rotation, the single floats up to 0x5C, f60 and
    // roadNormal. Integer division gives each its value; for example, 0x1C holds 28 / 4 + 0.5 =
    // 7.5.
    const int floatOffsets[] = {0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x3C, 0x4C, 0x50,
                                0x58, 0x5C, 0x60, 0x64, 0x68, 0x6C, 0x94, 0x98, 0x9C};
    for (int o : floatOffsets)
        PutF(&b[o], o / 4 + 0.5f);
    // Every word from 0xA4 through 0x120 belongs to fA4, fB4, fC4, fF4, fF8 or fFC, so one loop
    // fills them; 0x120 holds 72.5.
    for (int o = 0xA4; o <= 0x120; o += 4)
        PutF(&b[o], o / 4 + 0.5f);
    // 0x1234 is stored low byte first, which checks the byte order of LoadU16.
    b[0x8A] = 0x34;
    b[0x8B] = 0x12;
    // 0x05 sets kFlagOnTrack and kFlagLoading together.
    b[0x8E] = 0x05;
    // The high nibble is nonzero, so the test shows that gearByte keeps the whole byte and not
    // just the gear bits.
    b[0x90] = 0x4B;
    b[0x91] = 0x91;
    b[0x92] = 0x92;
    return b;
}

TEST(GtCipher, FieldByFieldPacketSurvivesTheRoundTrip) {
    // Runs once per profile so that both key texts are exercised.
    for (const gtlink::Profile& profile : {gtlink::kProfileGt, gtlink::kProfileGt7}) {
        SCOPED_TRACE(std::string(profile.program));
        auto wire = PlainPacket();
        const std::uint32_t seed = 0xA1B2C3D4;
        // The console's side, written out here with libsodium directly.
        unsigned char nonce[8];
        // The nonce is built here independently of MakeNonce: the masked seed first, then the seed
        // itself, both little-endian.
        Put32(nonce, seed ^ 0xDEADBEAF);
        Put32(nonce + 4, seed);
        unsigned char key[32];
        // Only the first 32 bytes of the key text form the key, matching kKeyBytes.
        std::memcpy(key, profile.keyText.data(), 32);
        ASSERT_GE(sodium_init(), 0);
        // Encrypts the whole buffer in place, the magic included.
        crypto_stream_salsa20_xor(wire.data(), wire.data(), wire.size(), nonce, key);
        // DecryptPacket takes no seed argument, so it must read the seed from these clear bytes.
        // Bytes 0x40-0x4B belong to no decoded field, so overwriting their ciphertext disturbs
        // none of the checked values.
        Put32(&wire[0x40], seed);

        gtlink::DecryptPacket(wire.data(), wire.size(), profile.keyText, gtlink::kNonceMask);
        const auto packet = gtlink::DecodePacket(wire.data(), wire.size());
        ASSERT_TRUE(packet.has_value());
        // The magic only comes out right if both the key and the nonce match the console side.
        EXPECT_EQ(packet->magic, gtlink::kPacketMagic);
        EXPECT_FLOAT_EQ(packet->velocity[0], 0x10 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->velocity[2], 0x18 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->rotation[0], 0x1C / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->rotation[3], 0x28 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->f3C, 0x3C / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->f4C, 0x4C / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->f5C, 0x5C / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->f60[3], 0x6C / 4 + 0.5f);
        EXPECT_EQ(packet->word8A, 0x1234);
        EXPECT_EQ(packet->flags, 0x05);
        EXPECT_EQ(packet->gearByte, 0x4B);
        EXPECT_EQ(packet->byte91, 0x91);
        EXPECT_EQ(packet->byte92, 0x92);
        EXPECT_FLOAT_EQ(packet->roadNormal[1], 0x98 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fA4[0], 0xA4 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fB4[3], 0xC0 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fC4[11], 0xF0 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fF4, 0xF4 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fF8, 0xF8 / 4 + 0.5f);
        EXPECT_FLOAT_EQ(packet->fFC[9], 0x120 / 4 + 0.5f);
    }
}

TEST(GtCipher, WrongKeyGivesWrongMagicAndShortBuffersDoNotDecode) {
    auto wire = PlainPacket();
    // Encrypts with the newer profile's key and seed 77, then decrypts with the earlier profile's
    // key. DecodePacket still succeeds because it checks only the length; the wrong magic is what
    // exposes the key mismatch.
    gtlink::EncryptPacket(wire.data(), wire.size(), gtlink::kProfileGt7.keyText, gtlink::kNonceMask,
                          77);
    gtlink::DecryptPacket(wire.data(), wire.size(), gtlink::kProfileGt.keyText, gtlink::kNonceMask);
    const auto packet = gtlink::DecodePacket(wire.data(), wire.size());
    ASSERT_TRUE(packet.has_value());
    EXPECT_NE(packet->magic, gtlink::kPacketMagic);

    // 295 bytes would still hold every field, which ends at byte 292, yet the size check alone
    // rejects them.
    EXPECT_FALSE(gtlink::DecodePacket(wire.data(), gtlink::kPacketBytes - 1).has_value());
}

}  // namespace
