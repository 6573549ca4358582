// Codemasters datagrams (F1 2018-2021 motion packets, the older flat datagram) as a stranger on
// the network could send them. The first byte picks the game's rules; the lap state carries over
// between inputs as it does between datagrams.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "f1_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static addon::f1::LapState state;
    if (size == 0)
        return 0;
    const char16_t* exes[] = {nullptr, u"F1_2015.exe", u"WRCG.exe", u"dirt4.exe"};
    const addon::f1::GameRules rules = addon::f1::RulesForExe(exes[data[0] % 4]);
    std::vector<uint8_t> datagram(data + 1, data + size);
    PhysicsData out{};
    if (addon::f1::DecodeDatagram(addon::ByteView(datagram.data(), datagram.size()), rules, state,
                                  out)) {
        // A sample handed out is always finite.
        if (!std::isfinite(out.motion.yaw) || !std::isfinite(out.status.runningTime))
            std::abort();
    }
    return 0;
}
