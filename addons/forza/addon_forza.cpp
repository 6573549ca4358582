// addon_forza: Forza Horizon 4 and 5, Forza Motorsport 7, through the games' data-out over UDP.
// The exports are the shared ones (addon_exports.cpp, udp_addon_exports.cpp).

#include "addon_description.h"
#include "forza_decoder.h"
#include "udp_adapter.h"
#include "udp_addon.h"

namespace {

constexpr int kDatagramsPerPoll = 10;

constexpr addon::ExeDefaults kDefaults[] = {
    {u"ForzaHorizon4.exe", {30777, 256, 30}},
    {u"forzamotorsport7.exe", {30777, 256, 30}},
    {u"ForzaHorizon5.exe", {30777, 256, 30}},
};

int Receive(addon::CUDPServer& server, const char16_t*, PhysicsData& data) {
    return addon::ReceiveSample(server, kDatagramsPerPoll, data, addon::forza::DecodeDatagram);
}

}  // namespace

const addon::AddonDescription addon::kAddon = {
    // No ";" after the last entry: hosts accept a list that ends without one.
    .supportProcess =
        u"ForzaHorizon4.exe/Forza Horizon 4;forzamotorsport7.exe/Forza Motorsport 7;"
        u"ForzaHorizon5.exe/Forza Horizon 5",
    .description = u"Forza(SLED)",
    .version = u"8.6.0.0",
    .name = u"Forza(SLED)",
    .useGameSetting = ORMCS_USE_GAME_PORT | ORMCS_USE_GAME_BUFF_SIZE | ORMCS_USE_GAME_SAMPLING,
    .supportMotion = 63,
    .bodyRates = {2.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
    .reportsVehicleName = addon::AlwaysNamesTheCar,
};

const addon::UdpGame addon::kUdpGame = {
    .initialize = nullptr,
    .receive = Receive,
};
