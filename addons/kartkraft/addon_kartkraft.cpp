// addon_kartkraft: KartKraft over UDP (one FlatBuffers frame per datagram). The exports are the
// shared UDP ones (udp_addon_exports.cpp).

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

const addon::UdpAddon addon::kUdpAddon = {
    .supportProcess = u"project_k.exe/KartKraft;",
    .description = u"KartKraft(UDP)",
    .version = u"8.0.0.0",
    .name = u"KartKraft",
    .useGameSetting = ORMCS_USE_GAME_PORT | ORMCS_USE_GAME_BUFF_SIZE | ORMCS_USE_GAME_SAMPLING,
    .bodyRates = {2.0, 1.0, 0.5},
    .defaults = kDefaults,
    .initialize = nullptr,
    .receive = Receive,
};
