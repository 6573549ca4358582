// Receive framer plus response parser on arbitrary board replies, delivered in chunks whose
// sizes the input chooses (as split reads would deliver them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "response_parser.h"
#include "rx_framer.h"

namespace {

struct Sink {
    ResponseRecord record{};
};

void Deliver(void* user, const std::uint8_t* data, std::size_t len) {
    if (len > engine::RxFramer::kMaxContent) {
        std::abort();  // the framer must never deliver more than it may hold
    }
    engine::ParseBoardResponse(&static_cast<Sink*>(user)->record, data, len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    Sink sink;
    engine::RxFramer framer;
    framer.Configure(0x02, 0x03, 0x06, &Deliver, &sink);
    // First byte: chunk length (1-128, as one receive poll reads at most 128 bytes).
    const std::size_t chunk = static_cast<std::size_t>(data[0] % 128) + 1;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = size - at < chunk ? size - at : chunk;
        framer.Feed(data + at, n);
    }
    if (sink.record.versionValid != 0 && sink.record.versionValid != 1) {
        std::abort();
    }
    return 0;
}
