// iRacing blocks whose header announces legal but huge lengths: a row of a gigabyte, a table of
// millions of variable headers. The block is sparse (a few written pieces, zeros elsewhere), and
// the source counts what the reader copies out of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "iracing_memory.h"

namespace {

using addon::iracing::BlockSource;
using addon::iracing::FindVariables;
using addon::iracing::ReadHeader;
using addon::iracing::RowReader;

/// A block of `size` bytes that holds only the pieces written into it and reads as zeros
/// elsewhere, as a sparse shared-memory object does. Counts every copy out of it.
class SparseSource final : public BlockSource {
  public:
    explicit SparseSource(std::size_t size) : size_(size) {}

    template <typename T>
    void Put(std::size_t offset, T v) {
        std::vector<std::uint8_t>& piece = pieces_[offset];
        piece.resize(sizeof v);
        std::memcpy(piece.data(), &v, sizeof v);
    }
    void PutName(std::size_t offset, const char* name) {
        pieces_[offset].assign(name, name + std::strlen(name) + 1);
    }

    std::size_t Size() const override { return size_; }
    bool Read(std::size_t offset, void* out, std::size_t size) const override {
        ++reads;
        copied += size;
        largest = std::max(largest, size);
        if (offset > size_ || size > size_ - offset)
            return false;
        auto* dest = static_cast<std::uint8_t*>(out);
        std::memset(dest, 0, size);
        for (const auto& [at, bytes] : pieces_) {
            const std::size_t from = std::max(at, offset);
            const std::size_t to = std::min(at + bytes.size(), offset + size);
            if (from < to)
                std::memcpy(dest + (from - offset), bytes.data() + (from - at), to - from);
        }
        return true;
    }
    void ResetCounts() { reads = copied = largest = 0; }

    mutable std::size_t reads = 0;
    mutable std::size_t copied = 0;
    mutable std::size_t largest = 0;

  private:
    std::size_t size_;
    std::map<std::size_t, std::vector<std::uint8_t>> pieces_;
};

constexpr std::size_t kGiB = std::size_t{1} << 30;

/// One buffer at 4096 whose row fills the rest of a 1 GiB block; variables "Near" at 0, "Next"
/// at 8 and "Far" in the row's last four bytes.
struct HugeRowBlock {
    static constexpr std::size_t kRowStart = 4096;
    static constexpr std::int32_t kRowLength = static_cast<std::int32_t>(kGiB - kRowStart);
    SparseSource block{kGiB};

    HugeRowBlock() {
        block.Put(4, 1);     // connected
        block.Put(24, 3);    // variables
        block.Put(28, 256);  // variable headers
        block.Put(32, 1);    // buffers
        block.Put(36, kRowLength);
        block.Put(48 + 4, static_cast<std::int32_t>(kRowStart));
        const std::pair<const char*, std::int32_t> vars[] = {
            {"Near", 0}, {"Next", 8}, {"Far", kRowLength - 4}};
        for (int i = 0; i < 3; ++i) {
            block.Put(256 + 144 * i + 4, vars[i].second);
            block.PutName(256 + 144 * i + 16, vars[i].first);
        }
    }
    void Tick(std::int32_t tick) { block.Put(48, tick); }
};

TEST(IRacingHugeBlock, RowOfAGigabyteCopiesOnlyTheTrackedValues) {
    HugeRowBlock b;
    b.block.Put(b.kRowStart + 0, 1.5f);
    b.block.Put(b.kRowStart + 8, 7);
    b.block.Put(b.kRowStart + b.kRowLength - 4, -2.25f);

    auto header = ReadHeader(b.block);
    ASSERT_TRUE(header.has_value()) << "the lengths are legal";
    const char* names[] = {"Far", "Near", "Next", "Missing"};
    std::int32_t offsets[4];
    ASSERT_TRUE(FindVariables(b.block, *header, names, offsets, 4));
    EXPECT_EQ(offsets[0], b.kRowLength - 4);
    EXPECT_EQ(offsets[3], -1);

    RowReader reader;
    reader.Track(offsets, 4);
    b.Tick(1);
    header = ReadHeader(b.block);
    EXPECT_FALSE(reader.ReadLatest(b.block, *header));  // learns the tick
    b.Tick(2);
    header = ReadHeader(b.block);
    b.block.ResetCounts();
    ASSERT_TRUE(reader.ReadLatest(b.block, *header));
    EXPECT_EQ(reader.Value<float>(0), -2.25f);
    EXPECT_EQ(reader.Value<float>(1), 1.5f);
    EXPECT_EQ(reader.Value<std::int32_t>(2), 7);
    EXPECT_EQ(reader.Value<std::int32_t>(3), 0) << "not tracked";
    // Two runs (Near and Next together, Far alone), the row's last byte and the tick count.
    EXPECT_EQ(b.block.reads, 4u);
    EXPECT_LE(b.block.largest, addon::iracing::kMaxRunBytes);
    EXPECT_LE(b.block.copied, 64u);
}

TEST(IRacingHugeBlock, ValuesTrackedForAnotherLayoutReadAsZero) {
    // Offsets looked up under a long row, then the header announces a short one: values past
    // its end are not copied from whatever lies behind the row.
    HugeRowBlock b;
    b.block.Put(b.kRowStart + 8, 7);
    const std::int32_t offsets[] = {8, 60, 4000};
    RowReader reader;
    reader.Track(offsets, 3);
    b.block.Put(36, std::int32_t{64});
    b.block.Put(b.kRowStart + 60, 5);
    b.block.Put(b.kRowStart + 4000, 9);
    b.Tick(1);
    EXPECT_FALSE(reader.ReadLatest(b.block, *ReadHeader(b.block)));
    b.Tick(2);
    ASSERT_TRUE(reader.ReadLatest(b.block, *ReadHeader(b.block)));
    EXPECT_EQ(reader.Value<std::int32_t>(0), 7);
    EXPECT_EQ(reader.Value<std::int32_t>(1), 5);
    EXPECT_EQ(reader.Value<std::int32_t>(2), 0);
}

TEST(IRacingHugeBlock, VariableTableOfMillionsIsScannedOnlySoFar) {
    // Seven million headers fit a gigabyte; a lookup looks at the first few thousand only.
    SparseSource block(kGiB);
    block.Put(4, 1);
    block.Put(24, 7'000'000);
    block.Put(28, 256);
    block.Put(32, 1);
    block.Put(36, 64);
    block.Put(48 + 4, 4096);
    auto var = [&](std::size_t index, const char* name, std::int32_t offset) {
        block.Put(256 + 144 * index + 4, offset);
        block.PutName(256 + 144 * index + 16, name);
    };
    const auto last = static_cast<std::size_t>(addon::iracing::kMaxVarHeadersScanned) - 1;
    var(0, "Speed", 4);
    var(last, "Gear", 8);
    var(last + 1, "Lap", 12);
    const auto header = ReadHeader(block);
    ASSERT_TRUE(header.has_value());

    const char* names[] = {"Speed", "Gear", "Lap"};
    std::int32_t offsets[3];
    block.ResetCounts();
    ASSERT_TRUE(FindVariables(block, *header, names, offsets, 3));
    EXPECT_EQ(offsets[0], 4);
    EXPECT_EQ(offsets[1], 8);
    EXPECT_EQ(offsets[2], -1) << "beyond the headers looked at";
    EXPECT_LE(block.copied,
              std::size_t(addon::iracing::kMaxVarHeadersScanned) * addon::iracing::kVarHeaderBytes);
    EXPECT_LE(block.largest, std::size_t{16} * addon::iracing::kVarHeaderBytes);
}

}  // namespace

namespace {

// The player's car in the session-info text: the entry whose index is the player's, its screen
// name before its path, and nothing when the text does not say.
TEST(IRacingSessionInfo, PlayerCarNameFromTheDriversList) {
    struct Case {
        const char* text;
        const char16_t* name;
    };
    const Case cases[] = {
        {"DriverInfo:\n DriverCarIdx: 1\n Drivers:\n - CarIdx: 12\n   CarScreenName: Twelve\n"
         " - CarIdx: 1\n   CarScreenName: One\n",
         u"One"},
        {"DriverInfo:\n DriverCarIdx: 12\n Drivers:\n - CarIdx: 1\n   CarScreenName: One\n"
         " - CarIdx: 12\n   CarPath: twelvepath\r\n",
         u"twelvepath"},
        {"DriverInfo:\n DriverCarIdx: 3\n Drivers:\n - CarIdx: 1\n   CarScreenName: One\n", u""},
        {"DriverInfo:\n Drivers:\n - CarIdx: 0\n   CarScreenName: One\n", u""},
        {"WeekendInfo:\n TrackName: x\n", u""},
        {"DriverInfo:\n DriverCarIdx: 0\n Drivers:\n - CarIdx: 0\n   CarScreenName: \xC9toile  \n",
         u"\u00C9toile"},
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(addon::iracing::PlayerCarName(c.text), c.name);
    }
}

}  // namespace
