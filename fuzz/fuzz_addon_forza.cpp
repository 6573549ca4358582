// Forza data-out datagrams of any length and content.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "forza_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy ends exactly at size, so a sanitizer catches any read past the datagram.
    std::vector<uint8_t> datagram(data, data + size);
    PhysicsData out{};
    if (addon::forza::DecodeDatagram(addon::ByteView(datagram.data(), datagram.size()), out)) {
        // A reported success needs at least the motion part and a finite gX; abort makes any other
        // success a finding.
        if (size < addon::forza::kMotionPartBytes || !std::isfinite(out.motion.gX))
            std::abort();
    }
    return 0;
}
