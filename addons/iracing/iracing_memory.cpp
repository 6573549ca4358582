#include "iracing_memory.h"

#include <algorithm>
#include <cstring>

namespace addon::iracing {
namespace {

bool Inside(std::size_t blockSize, std::int64_t offset, std::int64_t length) {
    return offset >= 0 && length >= 0 && static_cast<std::uint64_t>(offset) <= blockSize &&
           static_cast<std::uint64_t>(length) <= blockSize - static_cast<std::uint64_t>(offset);
}

bool TickAt(const BlockSource& block, int buffer, std::int32_t& tick) {
    return block.Read(kVarBufsOffset + buffer * kVarBufBytes, &tick, sizeof tick);
}

// strncmp semantics over the 32-byte field: a name that fills the field needs no terminator, and
// nothing past the field is ever looked at.
bool SameName(const char (&field)[kVarNameBytes], std::string_view name) {
    for (std::size_t k = 0; k < kVarNameBytes; ++k) {
        const char want = k < name.size() ? name[k] : '\0';
        if (field[k] != want)
            return false;
        if (want == '\0')
            return true;
    }
    return true;
}

}  // namespace

bool ViewSource::Read(std::size_t offset, void* out, std::size_t size) const {
    if (!view_.Has(offset, size))
        return false;
    if (size != 0)
        std::memcpy(out, view_.data() + offset, size);
    return true;
}

std::optional<Header> ReadHeader(const BlockSource& block) {
    const std::size_t blockSize = block.Size();
    std::uint8_t bytes[kHeaderBytes];
    if (blockSize < kHeaderBytes || !block.Read(0, bytes, sizeof bytes))
        return std::nullopt;
    const ByteView copy(bytes, sizeof bytes);
    Header h;
    h.status = copy.I32(kStatusOffset);
    h.numVars = copy.I32(kNumVarsOffset);
    h.varHeaderOffset = copy.I32(kVarHeaderOffsetOffset);
    h.numBuf = copy.I32(kNumBufOffset);
    h.bufLen = copy.I32(kBufLenOffset);
    if (h.numBuf < 1 || h.numBuf > kMaxBuffers)
        return std::nullopt;
    if (h.bufLen <= 0 || !Inside(blockSize, 0, h.bufLen))
        return std::nullopt;
    if (h.numVars < 0 ||
        !Inside(blockSize, h.varHeaderOffset, std::int64_t{h.numVars} * kVarHeaderBytes)) {
        return std::nullopt;
    }
    for (int i = 0; i < h.numBuf; ++i) {
        h.tickCount[i] = copy.I32(kVarBufsOffset + i * kVarBufBytes);
        h.bufOffset[i] = copy.I32(kVarBufsOffset + i * kVarBufBytes + 4);
        if (!Inside(blockSize, h.bufOffset[i], h.bufLen))
            return std::nullopt;
    }
    return h;
}

bool FindVariables(const BlockSource& block, const Header& header, const char* const* names,
                   std::int32_t* offsets, std::size_t count) {
    std::fill(offsets, offsets + count, -1);
    std::size_t left = count;
    for (std::int32_t i = 0; i < header.numVars && left > 0; ++i) {
        const std::size_t at =
            static_cast<std::size_t>(header.varHeaderOffset) + std::size_t(i) * kVarHeaderBytes;
        std::int32_t offset = 0;
        char varName[kVarNameBytes];
        if (!block.Read(at + kVarOffsetField, &offset, sizeof offset) ||
            !block.Read(at + kVarNameField, varName, sizeof varName)) {
            std::fill(offsets, offsets + count, -1);
            return false;
        }
        const bool fits = offset >= 0 && std::int64_t{offset} + 4 <= header.bufLen;
        for (std::size_t n = 0; n < count; ++n) {
            // The first header of a name decides, even when its value does not fit a row.
            if (offsets[n] != -1 || names[n] == nullptr || !SameName(varName, names[n]))
                continue;
            offsets[n] = fits ? offset : -2;
            --left;
        }
    }
    for (std::size_t n = 0; n < count; ++n) {
        if (offsets[n] == -2)
            offsets[n] = -1;
    }
    return true;
}

std::int32_t FindVariable(const BlockSource& block, const Header& header, std::string_view name) {
    // Names are compared over at most the field's length; a longer one compares as its prefix
    // with no terminator, which only a field filled to the end matches.
    char field[kVarNameBytes + 1] = {};
    std::memcpy(field, name.data(), std::min(name.size(), kVarNameBytes));
    const char* names[1] = {field};
    std::int32_t offset = -1;
    FindVariables(block, header, names, &offset, 1);
    return offset;
}

bool RowReader::ReadLatest(const BlockSource& block, const Header& header) {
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
    // means the row may be torn, so copy once more and give up if it moves again. A copy that
    // comes back short means the block shrank under us: no row.
    const auto length = static_cast<std::size_t>(header.bufLen);
    const auto source = static_cast<std::size_t>(header.bufOffset[latest]);
    row_.resize(length);
    std::int32_t after = 0;
    if (!block.Read(source, row_.data(), length) || !TickAt(block, latest, after))
        return false;
    if (after != tick) {
        const std::int32_t before = after;
        if (!block.Read(source, row_.data(), length) || !TickAt(block, latest, after))
            return false;
        if (after != before)
            return false;
    }
    lastTick_ = after;
    return true;
}

}  // namespace addon::iracing
