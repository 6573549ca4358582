// GT console datagrams of any length and content, decrypted and converted as the driver does.
// Whatever arrives, a record the driver would send holds only finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gt_cipher.h"
#include "gt_conversion.h"
#include "gt_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> datagram(data, data + size);
    gtlink::DecryptPacket(datagram.data(), datagram.size(), gtlink::kProfileGt7.keyText,
                          gtlink::kNonceMask);
    // Also taken as plain text, so the conversion sees the fuzzer's values directly.
    static gtlink::Converter converter;
    const uint8_t* inputs[] = {datagram.data(), data};
    for (const uint8_t* bytes : inputs) {
        const auto packet = gtlink::DecodePacket(bytes, size);
        if (!packet) {
            if (size >= gtlink::kPacketBytes)
                std::abort();
            continue;
        }
        gtlink::Packet p = *packet;
        p.flags &= gtlink::kFlagOnTrack;  // neither paused nor loading: compute the record
        for (int i = 0; i < 2; ++i) {
            if (converter.Convert(p, gtlink::kPacketInterval) != gtlink::Outcome::kRecord)
                continue;
            const GtMotionRecord& r = converter.record();
            const double checked[] = {r.localAcceleration[0],
                                      r.roll,
                                      r.pitch,
                                      r.yaw,
                                      r.roadRoll,
                                      r.roadPitch,
                                      r.sideAcceleration,
                                      r.forwardAcceleration,
                                      r.speedKmh};
            for (double v : checked) {
                if (!std::isfinite(v))
                    std::abort();
            }
            if (r.gear < 0 || r.gear > 14)
                std::abort();
        }
    }
    return 0;
}
