// GTR2's plug-in block and the game-memory texts (version text, driver names) with any content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtr2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const addon::ByteView view(bytes.data(), bytes.size());
    PhysicsData out{};
    if (addon::gtr2::DecodeBlock(view, out)) {
        // The name handed on always ends inside its field.
        bool terminated = false;
        for (char16_t c : out.status.name)
            terminated = terminated || c == 0;
        if (!terminated)
            std::abort();
    }
    const int version = addon::gtr2::VersionFromText(view);
    if (version < 0 || version > 2)
        std::abort();
    addon::gtr2::NameMatches(view, "Player");
    // The same bytes as game memory: every read returns a slice of the input (or fails).
    const auto reader = [&](uint64_t address, void* dst, std::size_t n) {
        const uint64_t at = address % (bytes.size() + 1);
        if (at + n > bytes.size())
            return false;
        for (std::size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(dst)[i] = bytes[at + i];
        return true;
    };
    addon::gtr2::AddressTable table = *addon::gtr2::TableForVersion(2);
    if (addon::gtr2::FindPlayerVehicle(reader, "P", table)) {
        addon::gtr2::ReadVehicleSample(reader, table, "P", out);
    }
    return 0;
}
