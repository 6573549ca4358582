// iRacing's SDK block as a damaged or hostile writer could leave it: header, variable headers,
// buffer descriptors and rows are all taken from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iracing_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    const addon::ByteView view(block.data(), block.size());
    const auto header = addon::iracing::ReadHeader(view);
    if (!header)
        return 0;
    for (const char* name : {"Speed", "RPM", "Gear", "LapBestLapTime", "PlayerCarPosition"}) {
        addon::iracing::FindVariable(view, *header, name);
    }
    addon::iracing::RowReader reader;
    reader.ReadLatest(view, *header);
    reader.Reset();
    reader.ReadLatest(view, *header);
    return 0;
}
