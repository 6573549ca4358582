// Assetto Corsa's three pages with any content and any lengths (the first two bytes split the
// input into the physics, graphics and static pages).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ac_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::size_t rest = size - 2;
    const std::size_t a = rest == 0 ? 0 : (data[0] * 8u) % (rest + 1);
    const std::size_t b = rest - a == 0 ? 0 : (data[1] * 8u) % (rest - a + 1);
    std::vector<uint8_t> physics(data + 2, data + 2 + a);
    std::vector<uint8_t> graphics(data + 2 + a, data + 2 + a + b);
    std::vector<uint8_t> statics(data + 2 + a + b, data + size);
    static addon::ac::PitState pit;
    PhysicsData out{};
    addon::ac::DecodePages(addon::ByteView(physics.data(), physics.size()),
                           addon::ByteView(graphics.data(), graphics.size()),
                           addon::ByteView(statics.data(), statics.size()), 123456u, pit, out);
    return 0;
}
