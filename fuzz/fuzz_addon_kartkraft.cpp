// KartKraft datagrams: arbitrary bytes must be stopped by the FlatBuffers verifier before any
// field is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kartkraft_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copied so the buffer ends exactly at `size` (ASan sees any read past it) and is aligned as
    // the receiver's buffer is.
    std::vector<uint8_t> datagram(data, data + size);
    PhysicsData out{};
    addon::kartkraft::DecodeDatagram(addon::ByteView(datagram.data(), datagram.size()), out);
    return 0;
}
