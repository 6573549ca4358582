#include "iracing_memory.h"

#include <algorithm>
#include <charconv>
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

/// The integer after `key` at or after `from` (blanks skipped); nothing when absent.
std::optional<int> IntAfter(std::string_view text, std::string_view key, std::size_t from,
                            std::size_t* at = nullptr) {
    const std::size_t k = text.find(key, from);
    if (k == std::string_view::npos)
        return std::nullopt;
    std::size_t p = k + key.size();
    while (p < text.size() && text[p] == ' ')
        ++p;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + p, text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + p)
        return std::nullopt;
    if (at != nullptr)
        *at = k;
    return value;
}

/// The rest of the line after `key` inside `entry`, blanks and a line end trimmed.
std::string_view LineValue(std::string_view entry, std::string_view key) {
    std::size_t k = entry.find(key);
    if (k == std::string_view::npos)
        return {};
    std::string_view value = entry.substr(k + key.size());
    value = value.substr(0, value.find('\n'));
    while (!value.empty() && (value.front() == ' '))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r'))
        value.remove_suffix(1);
    return value;
}

}  // namespace

std::optional<std::int32_t> SessionInfoUpdate(const BlockSource& block) {
    std::int32_t update = 0;
    if (!block.Read(kSessionInfoUpdateOffset, &update, sizeof update))
        return std::nullopt;
    return update;
}

std::optional<std::string> ReadSessionInfo(const BlockSource& block) {
    std::int32_t length = 0, offset = 0;
    if (!block.Read(kSessionInfoLenOffset, &length, sizeof length) ||
        !block.Read(kSessionInfoOffsetOffset, &offset, sizeof offset))
        return std::nullopt;
    if (length < 0 || length > kMaxSessionInfoBytes || !Inside(block.Size(), offset, length))
        return std::nullopt;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!block.Read(static_cast<std::size_t>(offset), text.data(), text.size()))
        return std::nullopt;
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::u16string PlayerCarName(std::string_view info) {
    const std::size_t driverInfo = info.find("DriverInfo:");
    if (driverInfo == std::string_view::npos)
        return {};
    const std::optional<int> player = IntAfter(info, "DriverCarIdx:", driverInfo);
    const std::size_t drivers = info.find("Drivers:", driverInfo);
    if (!player || drivers == std::string_view::npos)
        return {};
    constexpr std::string_view kEntry = "- CarIdx:";
    std::size_t at = drivers;
    std::size_t entryStart = 0;
    for (;;) {
        const std::optional<int> index = IntAfter(info, kEntry, at, &entryStart);
        if (!index)
            return {};
        at = entryStart + kEntry.size();
        if (*index == *player)
            break;
    }
    std::string_view entry = info.substr(entryStart);
    entry = entry.substr(0, entry.find(kEntry, kEntry.size()));
    std::string_view name = LineValue(entry, "CarScreenName:");
    if (name.empty())
        name = LineValue(entry, "CarPath:");
    std::u16string out;
    for (char c : name)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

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
    // Headers are copied a few at a time, and no more of them than a real table holds.
    constexpr std::int32_t kBatch = 16;
    std::uint8_t batch[kBatch * kVarHeaderBytes];
    const std::int32_t scanned = std::min(header.numVars, kMaxVarHeadersScanned);
    std::size_t left = count;
    for (std::int32_t first = 0; first < scanned && left > 0; first += kBatch) {
        const std::int32_t n = std::min(kBatch, scanned - first);
        const std::size_t at =
            static_cast<std::size_t>(header.varHeaderOffset) + std::size_t(first) * kVarHeaderBytes;
        if (!block.Read(at, batch, std::size_t(n) * kVarHeaderBytes)) {
            std::fill(offsets, offsets + count, -1);
            return false;
        }
        for (std::int32_t i = 0; i < n && left > 0; ++i) {
            const std::uint8_t* var = batch + std::size_t(i) * kVarHeaderBytes;
            std::int32_t offset = 0;
            char varName[kVarNameBytes];
            std::memcpy(&offset, var + kVarOffsetField, sizeof offset);
            std::memcpy(varName, var + kVarNameField, sizeof varName);
            const bool fits = offset >= 0 && std::int64_t{offset} + 4 <= header.bufLen;
            for (std::size_t k = 0; k < count; ++k) {
                // The first header of a name decides, even when its value does not fit a row.
                if (offsets[k] != -1 || names[k] == nullptr || !SameName(varName, names[k]))
                    continue;
                offsets[k] = fits ? offset : -2;
                --left;
            }
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (offsets[k] == -2)
            offsets[k] = -1;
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

void RowReader::Track(const std::int32_t* offsets, std::size_t count) {
    offsets_.assign(offsets, offsets + count);
    values_.assign(count, {});
    order_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (offsets_[i] >= 0)
            order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(),
              [this](std::size_t a, std::size_t b) { return offsets_[a] < offsets_[b]; });
    // Values close together are copied in one go; a run never grows past kMaxRunBytes.
    runs_.clear();
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const auto at = static_cast<std::size_t>(offsets_[order_[k]]);
        if (!runs_.empty()) {
            Run& run = runs_.back();
            if (at + kValueBytes <= run.start + kMaxRunBytes) {
                run.bytes = std::max(run.bytes, at + kValueBytes - run.start);
                run.last = k + 1;
                continue;
            }
        }
        runs_.push_back(Run{at, kValueBytes, k, k + 1});
    }
}

bool RowReader::CopyValues(const BlockSource& block, std::size_t rowStart, std::size_t rowLength) {
    std::uint8_t bytes[kMaxRunBytes];
    for (const Run& run : runs_) {
        if (run.start + run.bytes > rowLength) {
            // Tracked under another row layout: the values inside this row are copied one by
            // one, the others read as 0.
            for (std::size_t k = run.first; k < run.last; ++k) {
                const std::size_t index = order_[k];
                const auto at = static_cast<std::size_t>(offsets_[index]);
                values_[index] = {};
                if (at + kValueBytes <= rowLength &&
                    !block.Read(rowStart + at, values_[index].data(), kValueBytes))
                    return false;
            }
            continue;
        }
        if (!block.Read(rowStart + run.start, bytes, run.bytes))
            return false;
        for (std::size_t k = run.first; k < run.last; ++k) {
            const std::size_t index = order_[k];
            const auto at = static_cast<std::size_t>(offsets_[index]) - run.start;
            std::memcpy(values_[index].data(), bytes + at, kValueBytes);
        }
    }
    // The values may all lie near the row's start: its last byte tells whether the block still
    // holds the whole row.
    std::uint8_t last = 0;
    return block.Read(rowStart + rowLength - 1, &last, 1);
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
    // means the values may be torn, so copy once more and give up if it moves again. A copy
    // that comes back short means the block shrank under us: no row.
    const auto length = static_cast<std::size_t>(header.bufLen);
    const auto source = static_cast<std::size_t>(header.bufOffset[latest]);
    std::int32_t after = 0;
    if (!CopyValues(block, source, length) || !TickAt(block, latest, after))
        return false;
    if (after != tick) {
        const std::int32_t before = after;
        if (!CopyValues(block, source, length) || !TickAt(block, latest, after))
            return false;
        if (after != before)
            return false;
    }
    lastTick_ = after;
    return true;
}

}  // namespace addon::iracing
