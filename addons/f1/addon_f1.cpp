// addon_f1: Codemasters titles (F1 2010-2021, DiRT, GRID, WRC Generations) over UDP. The exports
// are the shared ones (addon_exports.cpp, udp_addon_exports.cpp).

#include "addon_description.h"
#include "exe_name.h"
#include "f1_decoder.h"
#include "udp_adapter.h"
#include "udp_addon.h"

namespace {

// Lap bookkeeping survives FinalizeDLL; only the stationary reference restarts with each
// InitializeDLL.
addon::f1::LapState gLap;
// The player's car as the packets besides motion told it; a new connection starts without.
addon::f1::PlayerCar gCar;

constexpr int kDatagramsPerPoll = 10;

constexpr addon::ExeDefaults kDefaults[] = {
    {u"F1_2010.exe", {30777, 256, 30}},       {u"F1_2011.exe", {30777, 256, 30}},
    {u"F1_2012.exe", {30777, 256, 30}},       {u"F1_2013.exe", {30777, 256, 30}},
    {u"F1_2014.exe", {30777, 256, 30}},       {u"F1_2015.exe", {30777, 256, 30}},
    {u"F1_2016.exe", {30777, 256, 30}},       {u"F1_2017.exe", {30777, 6144, 30}},
    {u"F1_2018.exe", {30777, 6144, 30}},      {u"F1_2019.exe", {30777, 6144, 30}},
    {u"F1_2019_dx12.exe", {30777, 6144, 30}}, {u"F1_2020.exe", {20777, 6144, 30}},
    {u"F1_2020_dx12.exe", {20777, 6144, 30}}, {u"F1_2021_dx12.exe", {20777, 6144, 30}},
    {u"dirt2.exe", {30777, 256, 30}},         {u"dirt3.exe", {30777, 256, 30}},
    {u"drt.exe", {30777, 256, 30}},           {u"dirtrally2.exe", {30777, 256, 30}},
    {u"dirt4.exe", {30777, 256, 30}},         {u"grid.exe", {30777, 256, 30}},
    {u"grid2_avx.exe", {30777, 256, 30}},     {u"Grid_dx12.exe", {20777, 256, 30}},
    {u"WRCG.exe", {20777, 256, 30}},
};

void Initialize() {
    gLap.stationaryReference = 0.0f;
    gCar = addon::f1::PlayerCar{};
}

int Receive(addon::CUDPServer& server, const char16_t* exeName, PhysicsData& data) {
    const addon::f1::GameRules rules = addon::f1::RulesForExe(exeName);
    // Each datagram is decoded against the kept bookkeeping; only the one handed on (the last
    // decoded when a sample is returned) keeps its bookkeeping: a refused one changes nothing.
    addon::f1::LapState decoded = gLap;
    const int got = addon::ReceiveSample(
        server, kDatagramsPerPoll, data, [&](addon::ByteView bytes, PhysicsData& out) {
            decoded = gLap;
            // The car telemetry and participants packets are kept as they come, also when
            // no motion sample follows in this poll.
            return addon::f1::DecodeDatagram(bytes, rules, decoded, gCar, out);
        });
    if (got == 1)
        gLap = decoded;
    return got;
}

// The 2020 and 2021 formats name the player's team in their participants packet; the older
// datagram, which the other titles send, names no car.
int NamesTheCar(const char16_t* exeName) {
    return addon::ExeNameIsOneOf(exeName,
                                 {u"F1_2020.exe", u"F1_2020_dx12.exe", u"F1_2021_dx12.exe"})
               ? ORMCS_VEHICLE_NAME_ALWAYS
               : ORMCS_VEHICLE_NAME_NEVER;
}

}  // namespace

const addon::AddonDescription addon::kAddon = {
    .supportProcess =
        u"F1_2010.exe/F1 2010;F1_2011.exe/F1 2011;F1_2012.exe/F1 2012;F1_2013.exe/F1 2013;"
        u"F1_2014.exe/F1 2014;F1_2015.exe/F1 2015;F1_2016.exe/F1 2016;F1_2017.exe/F1 2017;"
        u"F1_2018.exe/F1 2018;F1_2019.exe/F1 2019;F1_2019_dx12.exe/F1 2019(DX12);"
        u"F1_2020.exe/F1 2020;F1_2020_dx12.exe/F1 2020(DX12);F1_2021_dx12.exe/F1_2021;"
        u"dirt2.exe/DiRT2;dirt3.exe/DiRT3;grid.exe/GRID;grid2_avx.exe/GRID2;"
        u"drt.exe/DiRT Rally;dirt4.exe/DiRT4;dirtrally2.exe/DiRT Rally 2.0;"
        u"Grid_dx12.exe/GRID(2019);WRCG.exe/WRC Generations",
    .description =
        u"F1 20XX(2010\uFF5E2021),DiRT(2,3,4,Rally, Rally 2.0),GRID(1,2,2019),WRC(Generations)",
    .version = u"8.6.0.0",
    .name = u"F1 20XX/DiRTX/GRID/WRC",
    .useGameSetting = ORMCS_USE_GAME_PORT | ORMCS_USE_GAME_BUFF_SIZE | ORMCS_USE_GAME_SAMPLING |
                      ORMCS_USE_GAME_D_TIME,
    .supportMotion = 63,
    .bodyRates = {2.0, 1.0, 0.5},
    .chairRates = addon::kCommonChairRates,
    .defaults = kDefaults,
    .reportsVehicleName = NamesTheCar,
};

const addon::UdpGame addon::kUdpGame = {
    .initialize = Initialize,
    .receive = Receive,
};
