#include "iracing_memory.h"

#include <cstring>

namespace addon::iracing {
namespace {

bool Inside(ByteView block, std::int64_t offset, std::int64_t length) {
    return offset >= 0 && length >= 0 &&
           block.Has(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::int32_t TickAt(ByteView block, int buffer) {
    return block.I32(kVarBufsOffset + buffer * kVarBufBytes);
}

}  // namespace

std::optional<Header> ReadHeader(ByteView block) {
    if (!block.Has(0, kHeaderBytes))
        return std::nullopt;
    Header h;
    h.status = block.I32(kStatusOffset);
    h.numVars = block.I32(kNumVarsOffset);
    h.varHeaderOffset = block.I32(kVarHeaderOffsetOffset);
    h.numBuf = block.I32(kNumBufOffset);
    h.bufLen = block.I32(kBufLenOffset);
    if (h.numBuf < 1 || h.numBuf > kMaxBuffers)
        return std::nullopt;
    if (h.bufLen <= 0 || !Inside(block, 0, h.bufLen))
        return std::nullopt;
    if (h.numVars < 0 ||
        !Inside(block, h.varHeaderOffset, std::int64_t{h.numVars} * kVarHeaderBytes)) {
        return std::nullopt;
    }
    for (int i = 0; i < h.numBuf; ++i) {
        h.tickCount[i] = TickAt(block, i);
        h.bufOffset[i] = block.I32(kVarBufsOffset + i * kVarBufBytes + 4);
        if (!Inside(block, h.bufOffset[i], h.bufLen))
            return std::nullopt;
    }
    return h;
}

std::int32_t FindVariable(ByteView block, const Header& header, std::string_view name) {
    for (std::int32_t i = 0; i < header.numVars; ++i) {
        const std::size_t at =
            static_cast<std::size_t>(header.varHeaderOffset) + std::size_t(i) * kVarHeaderBytes;
        char varName[kVarNameBytes];
        std::memcpy(varName, block.data() + at + kVarNameField, kVarNameBytes);
        // strncmp semantics over the 32-byte field: a name that fills the field needs no
        // terminator, and nothing past the field is ever looked at.
        bool same = true;
        for (std::size_t k = 0; k < kVarNameBytes; ++k) {
            const char want = k < name.size() ? name[k] : '\0';
            if (varName[k] != want) {
                same = false;
                break;
            }
            if (want == '\0')
                break;
        }
        if (!same)
            continue;
        const std::int32_t offset = block.I32(at + kVarOffsetField);
        if (offset < 0 || std::int64_t{offset} + 4 > header.bufLen)
            return -1;
        return offset;
    }
    return -1;
}

bool RowReader::ReadLatest(ByteView block, const Header& header) {
    if (!header.connected()) {
        lastTick_ = INT_MAX;
        return false;
    }
    int latest = 0;
    for (int i = 1; i < header.numBuf; ++i) {
        if (header.tickCount[i] > header.tickCount[latest])
            latest = i;
    }
    const std::int32_t tick = header.tickCount[latest];
    if (tick <= lastTick_) {
        if (tick < lastTick_)
            lastTick_ = tick;
        return false;
    }
    // The game rewrites the buffers while we copy: a tick count that moved during the copy
    // means the row may be torn, so copy once more and give up if it moves again.
    const auto length = static_cast<std::size_t>(header.bufLen);
    const std::uint8_t* source = block.data() + header.bufOffset[latest];
    row_.resize(length);
    std::memcpy(row_.data(), source, length);
    std::int32_t after = TickAt(block, latest);
    if (after != tick) {
        const std::int32_t before = after;
        std::memcpy(row_.data(), source, length);
        after = TickAt(block, latest);
        if (after != before)
            return false;
    }
    lastTick_ = after;
    return true;
}

}  // namespace addon::iracing
