// iRacing's SDK block as a damaged or hostile writer could leave it: header, variable headers,
// buffer descriptors and rows are all taken from the input. The first two bytes give the point
// at which the writer cuts the block short after its size was looked at, as a game that
// truncates its block while we read it would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "iracing_memory.h"

namespace {

class CutSource final : public addon::iracing::BlockSource {
  public:
    CutSource(const std::vector<uint8_t>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    std::size_t Size() const override { return bytes_.size(); }
    bool Read(std::size_t offset, void* out, std::size_t size) const override {
        if (offset > end_ || size > end_ - offset)
            return false;
        if (size != 0)
            std::memcpy(out, bytes_.data() + offset, size);
        return true;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    std::size_t end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    std::vector<uint8_t> block(data + 2, data + size);
    const std::size_t cut = (std::size_t{data[0]} << 8 | data[1]) * 4u;
    const addon::iracing::ViewSource whole(addon::ByteView(block.data(), block.size()));
    const CutSource cutSource(block, cut < block.size() ? cut : block.size());
    constexpr const char* kNames[] = {"Speed", "RPM", "Gear", "LapBestLapTime",
                                      "PlayerCarPosition"};
    for (const addon::iracing::BlockSource* source :
         {static_cast<const addon::iracing::BlockSource*>(&whole),
          static_cast<const addon::iracing::BlockSource*>(&cutSource)}) {
        const auto header = addon::iracing::ReadHeader(*source);
        if (!header)
            continue;
        std::int32_t offsets[5];
        addon::iracing::FindVariables(*source, *header, kNames, offsets, 5);
        addon::iracing::FindVariable(*source, *header, "Speed");
        addon::iracing::RowReader reader;
        reader.Track(offsets, 5);
        reader.ReadLatest(*source, *header);
        reader.Reset();
        reader.ReadLatest(*source, *header);
    }
    return 0;
}
