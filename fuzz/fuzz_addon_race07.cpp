// RACE 07's shared-memory block with any content and length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "race07_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    PhysicsData out{};
    addon::race07::DecodeBlock(addon::ByteView(block.data(), block.size()), out);
    return 0;
}
