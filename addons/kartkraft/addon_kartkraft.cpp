// addon_kartkraft: KartKraft over UDP (one FlatBuffers frame per datagram). The exports are the
// shared ones (addon_exports.cpp, udp_addon_exports.cpp).

#include "addon_description.h"
#include "kartkraft_decoder.h"
#include "udp_adapter.h"
#include "udp_addon.h"

namespace {

constexpr addon::ExeDefaults kDefaults[] = {
    {u"project_k.exe", {5000, 256, 30}},
};

int Receive(addon::CUDPServer& server, const char16_t*, PhysicsData& data) {
    // One frame per poll; FlatBuffers reads it in place, which the aligned buffer allows.
    return addon::ReceiveSample(server, 1, data, addon::kartkraft::DecodeDatagram);
}

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess = u"project_k.exe/KartKraft;",
    .description = u"KartKraft(UDP)",
    .version = u"8.0.0.0",
    .name = u"KartKraft",
    .useGameSetting = ORMCS_USE_GAME_PORT | ORMCS_USE_GAME_BUFF_SIZE | ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 63,
    .bodyRates = {2.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
};

const addon::UdpGame addon::kUdpGame = {
    .initialize = nullptr,
    .receive = Receive,
};
