/// @file iracing_memory.h
/// @brief Reading iRacing's SDK memory block: its header, variable headers and data rows.
///
/// The block is written by the game (or by a bridge under Proton) while we read it, and nothing
/// in it is trusted: every count, offset and length is checked against the block's real size
/// before it is used, so a damaged or hostile block yields "no data", never a read outside it.
/// Everything is copied out through a BlockSource: the writer may also shrink the block while we
/// hold it open, and a copy that comes back short is "no data" as well. What one poll copies is
/// bounded by what the adapter reads, never by the lengths the header announces.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"

namespace addon::iracing {

/// Header field offsets.
inline constexpr std::size_t kStatusOffset = 4;
inline constexpr std::size_t kNumVarsOffset = 24;
inline constexpr std::size_t kVarHeaderOffsetOffset = 28;
inline constexpr std::size_t kNumBufOffset = 32;
inline constexpr std::size_t kBufLenOffset = 36;
inline constexpr std::size_t kVarBufsOffset = 48;
inline constexpr std::size_t kVarBufBytes = 16;  ///< tick count at +0, row offset at +4
inline constexpr int kMaxBuffers = 4;            ///< descriptors the header has room for
inline constexpr std::size_t kHeaderBytes = kVarBufsOffset + kMaxBuffers * kVarBufBytes;
/// Variable header: row offset at +4, name (32 bytes, not necessarily terminated) at +16.
inline constexpr std::size_t kVarHeaderBytes = 144;
inline constexpr std::size_t kVarOffsetField = 4;
inline constexpr std::size_t kVarNameField = 16;
inline constexpr std::size_t kVarNameBytes = 32;
/// Status bit: the game is connected and writing.
inline constexpr std::int32_t kStatusConnected = 1;

/// Where the block's bytes come from. Reads copy out of the block; a source never hands out a
/// pointer into it.
class BlockSource {
  public:
    virtual ~BlockSource() = default;
    /// The block's length now; 0 when it is gone.
    virtual std::size_t Size() const = 0;
    /// Copies exactly `size` bytes at `offset` into `out`; false when they are not all there.
    virtual bool Read(std::size_t offset, void* out, std::size_t size) const = 0;
};

/// A block already in memory (tests, fuzzing).
class ViewSource final : public BlockSource {
  public:
    explicit ViewSource(ByteView view) : view_(view) {}
    std::size_t Size() const override { return view_.size(); }
    bool Read(std::size_t offset, void* out, std::size_t size) const override;

  private:
    ByteView view_;
};

/// A checked copy of the header: when present, every buffer and the variable-header table lie
/// inside the block it was read from.
struct Header {
    std::int32_t status = 0;
    std::int32_t numVars = 0;
    std::int32_t varHeaderOffset = 0;
    std::int32_t numBuf = 0;
    std::int32_t bufLen = 0;
    std::array<std::int32_t, kMaxBuffers> tickCount{};
    std::array<std::int32_t, kMaxBuffers> bufOffset{};
    bool connected() const { return (status & kStatusConnected) != 0; }
};

/// Reads and checks the header. Nothing for a block smaller than the header, a buffer count
/// outside 1..4, a row length of zero or beyond the block, a row outside the block, a
/// variable-header table outside the block, or a read that came back short.
std::optional<Header> ReadHeader(const BlockSource& block);
inline std::optional<Header> ReadHeader(ByteView block) {
    return ReadHeader(ViewSource(block));
}

/// Most variable headers one lookup looks at. The header may announce millions inside a large
/// sparse block; the game's own table holds a few hundred, so a variable beyond this many is
/// taken as missing rather than letting one lookup copy megabytes.
inline constexpr std::int32_t kMaxVarHeadersScanned = 4096;

/// Looks up `count` variables in one pass over the variable headers: `offsets[i]` becomes the
/// row offset of the first variable named `names[i]` (compared over at most 32 characters), or
/// -1 when there is none or its value (4 bytes) would not lie inside a row. Only the first
/// kMaxVarHeadersScanned headers are looked at. False, with every offset -1, when a variable
/// header could not be read (the block shrank meanwhile).
bool FindVariables(const BlockSource& block, const Header& header, const char* const* names,
                   std::int32_t* offsets, std::size_t count);

/// Row offset of the first variable named `name`, as FindVariables() finds it; -1 when there is
/// none or the headers could not be read.
std::int32_t FindVariable(const BlockSource& block, const Header& header, std::string_view name);
inline std::int32_t FindVariable(ByteView block, const Header& header, std::string_view name) {
    return FindVariable(ViewSource(block), header, name);
}

/// Every value an adapter reads from a row is a 4-byte int or float.
inline constexpr std::size_t kValueBytes = 4;
/// Longest single copy out of a row: neighbouring values closer than this are copied together.
inline constexpr std::size_t kMaxRunBytes = 256;

/// Keeps the last tick count read and copies the tracked values of the newest row out of the
/// block. Only those values are copied, never the whole row: the header's row length is outside
/// input, and a legal but huge one (a sparse block of a gigabyte) must not make a poll copy or
/// allocate it. One poll copies at most two tick counts, one byte at the row's end and the
/// tracked values (each run at most kMaxRunBytes), twice when the row was torn.
class RowReader {
  public:
    /// Forgets the last tick count, as when the source is (re)opened.
    void Reset() { lastTick_ = INT_MAX; }

    /// Chooses the values to copy: `offsets[i]` is the row offset of value i as FindVariables()
    /// gives it; -1 (or any negative offset) is not copied and reads as 0. Allocates only when
    /// more values are tracked than ever before.
    void Track(const std::int32_t* offsets, std::size_t count);

    /// Copies the tracked values of the newest row when it is newer than the last one read and
    /// stayed unchanged during the copy (checked by its tick count before and after; one retry).
    /// False when there is none, or when the row no longer lies wholly inside the block (it
    /// shrank meanwhile). A tracked value that does not lie inside this header's row reads as 0.
    /// `header` must come from ReadHeader() on the same block. Never allocates.
    bool ReadLatest(const BlockSource& block, const Header& header);
    bool ReadLatest(ByteView block, const Header& header) {
        return ReadLatest(ViewSource(block), header);
    }

    /// Value `index` of the last row read (a 4-byte T), 0 when it is not tracked.
    template <typename T>
    T Value(std::size_t index) const {
        static_assert(sizeof(T) == kValueBytes);
        T value{};
        if (index < values_.size())
            std::memcpy(&value, values_[index].data(), sizeof value);
        return value;
    }

    std::int32_t lastTick() const { return lastTick_; }

  private:
    /// Values copied together: row bytes [start, start + bytes) hold values
    /// order_[first .. last).
    struct Run {
        std::size_t start;
        std::size_t bytes;
        std::size_t first;
        std::size_t last;
    };
    bool CopyValues(const BlockSource& block, std::size_t rowStart, std::size_t rowLength);

    std::int32_t lastTick_ = INT_MAX;
    std::vector<std::int32_t> offsets_;
    std::vector<std::size_t> order_;  ///< tracked values by row offset
    std::vector<Run> runs_;
    std::vector<std::array<std::uint8_t, kValueBytes>> values_;
};

/// Header fields of the session-info text (YAML): its change count, length and place.
inline constexpr std::size_t kSessionInfoUpdateOffset = 12;
inline constexpr std::size_t kSessionInfoLenOffset = 16;
inline constexpr std::size_t kSessionInfoOffsetOffset = 20;
/// Longest session-info text read. The game's own runs to some tens of kilobytes; a longer one
/// announced by a damaged header is not copied.
inline constexpr std::int32_t kMaxSessionInfoBytes = 1024 * 1024;

/// The session-info change count: it grows whenever the game rewrites the text. Nothing when
/// the block is too short.
std::optional<std::int32_t> SessionInfoUpdate(const BlockSource& block);

/// Copies the session-info text up to its first zero byte. Nothing when the header's length or
/// place lie outside the block, the length is beyond kMaxSessionInfoBytes, or the copy came back
/// short.
std::optional<std::string> ReadSessionInfo(const BlockSource& block);

/// The player's car as the session-info text names it: `CarScreenName` (else `CarPath`) of the
/// entry of `DriverInfo: Drivers:` whose `CarIdx` is `DriverInfo: DriverCarIdx`. Empty when the
/// text does not say. The text is Latin-1; each byte becomes one UTF-16 unit.
std::u16string PlayerCarName(std::string_view sessionInfo);

}  // namespace addon::iracing
