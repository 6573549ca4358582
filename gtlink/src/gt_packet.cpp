/*
 * Converts between a decrypted packet's bytes and the Packet struct through one template,
 * WalkLayout, which visits every used field at its fixed offset and passes each one to a per-type
 * accessor. DecodePacket supplies the little-endian loaders of gt_wire.h and EncodePacket supplies
 * the storers, so both directions share one offset list. AllFinite then checks every float field
 * of a decoded packet.
 */
#include "gt_packet.h"

#include <cmath>
#include <cstring>

#include "gt_profile.h"
#include "gt_wire.h"

namespace gtlink {

namespace {

// One walk over the layout serves both directions, so reading and writing cannot drift apart.
template <class Bytes, class Pkt, class Word, class Half, class Byte, class Float>
void WalkLayout(Bytes buf, Pkt& p, Word word, Half half, Byte byte, Float f32) {
    // Array elements are 4-byte floats laid end to end, so element i sits at offset + 4 * i; for
    // example, rotation[3] lands at 0x1C + 12 = 0x28.
    auto floats = [&](std::size_t offset, auto& array) {
        for (std::size_t i = 0; i < std::size(array); ++i)
            f32(buf + offset + 4 * i, array[i]);
    };
    // Bytes that no line names, such as 0x04-0x0F, are skipped on decode and left zero on encode.
    word(buf + 0x00, p.magic);
    floats(0x10, p.velocity);
    floats(0x1C, p.rotation);
    f32(buf + 0x3C, p.f3C);
    f32(buf + 0x4C, p.f4C);
    f32(buf + 0x50, p.f50);
    f32(buf + 0x58, p.f58);
    f32(buf + 0x5C, p.f5C);
    floats(0x60, p.f60);
    half(buf + 0x8A, p.word8A);
    half(buf + 0x8E, p.flags);
    byte(buf + 0x90, p.gearByte);
    byte(buf + 0x91, p.byte91);
    byte(buf + 0x92, p.byte92);
    floats(0x94, p.roadNormal);
    floats(0xA4, p.fA4);
    floats(0xB4, p.fB4);
    floats(0xC4, p.fC4);
    f32(buf + 0xF4, p.fF4);
    f32(buf + 0xF8, p.fF8);
    // fFC's ten floats end at 0xFC + 40 = 0x124 (292), inside kPacketBytes (296), so every access
    // stays within the size DecodePacket checks.
    floats(0xFC, p.fFC);
}

}  // namespace

std::optional<Packet> DecodePacket(const std::uint8_t* data, std::size_t size) {
    // Longer input is accepted; bytes past the layout are never read.
    if (data == nullptr || size < kPacketBytes)
        return std::nullopt;
    Packet p;
    WalkLayout(
        data, p, [](const std::uint8_t* at, std::uint32_t& v) { v = LoadU32(at); },
        [](const std::uint8_t* at, std::uint16_t& v) { v = LoadU16(at); },
        [](const std::uint8_t* at, std::uint8_t& v) { v = *at; },
        [](const std::uint8_t* at, float& v) { v = LoadF32(at); });
    return p;
}

void EncodePacket(const Packet& packet, std::uint8_t* out) {
    // Zeroing first makes the gaps between fields deterministic; out must hold at least
    // kPacketBytes bytes.
    std::memset(out, 0, kPacketBytes);
    WalkLayout(
        out, packet, [](std::uint8_t* at, const std::uint32_t& v) { StoreU32(at, v); },
        [](std::uint8_t* at, const std::uint16_t& v) { StoreU16(at, v); },
        [](std::uint8_t* at, const std::uint8_t& v) { *at = v; },
        [](std::uint8_t* at, const float& v) { StoreF32(at, v); });
}

bool AllFinite(const Packet& p) {
    // Once any value fails, finite stays false for good; NaN and both infinities fail
    // std::isfinite.
    bool finite = true;
    auto check = [&finite](const auto& array) {
        for (float v : array)
            finite = finite && std::isfinite(v);
    };
    check(p.velocity);
    check(p.rotation);
    check(p.f60);
    check(p.roadNormal);
    check(p.fA4);
    check(p.fB4);
    check(p.fC4);
    check(p.fFC);
    // The single floats are gathered into a local array so the same lambda can check them.
    const float singles[] = {p.f3C, p.f4C, p.f50, p.f58, p.f5C, p.fF4, p.fF8};
    check(singles);
    return finite;
}

}  // namespace gtlink
