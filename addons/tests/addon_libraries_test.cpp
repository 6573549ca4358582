// The addon libraries as the host meets them: loaded with dlopen from bin/addon, exactly
// the thirteen exports (the UDP adapters also their socket's wait descriptor), identity, masks
// and factory settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addon_library_fixture.h"

namespace {

using addon_test::AddonPath;
using addon_test::LoadAddon;

// Expected identity of one addon library: the support list, name, description and version it
// returns, and its game-setting and motion masks.
struct Identity {
    const char* library;
    const char16_t* processes;
    const char16_t* name;
    const char16_t* description;
    const char16_t* version;
    int useMask;
    int motionMask;
};

// One entry per addon library; the tests below use the library name to pick the file and to decide
// which optional exports and factory values it must have.
const Identity kIdentities[] = {
    {"addon_f1",
     u"F1_2010.exe/F1 2010;F1_2011.exe/F1 2011;F1_2012.exe/F1 2012;F1_2013.exe/F1 2013;"
     u"F1_2014.exe/F1 2014;F1_2015.exe/F1 2015;F1_2016.exe/F1 2016;F1_2017.exe/F1 2017;"
     u"F1_2018.exe/F1 2018;F1_2019.exe/F1 2019;F1_2019_dx12.exe/F1 2019(DX12);F1_2020.exe/F1 "
     u"2020;F1_2020_dx12.exe/F1 2020(DX12);F1_2021_dx12.exe/F1_2021;dirt2.exe/DiRT2;dirt3.exe/"
     u"DiRT3;grid.exe/GRID;grid2_avx.exe/GRID2;drt.exe/DiRT Rally;dirt4.exe/DiRT4;dirtrally2.exe/"
     u"DiRT Rally 2.0;Grid_dx12.exe/GRID(2019);WRCG.exe/WRC Generations",
     u"F1 20XX/DiRTX/GRID/WRC",
     u"F1 20XX(2010\uFF5E2021),DiRT(2,3,4,Rally, Rally 2.0),GRID(1,2,2019),WRC(Generations)",
     u"8.6.0.0", 30, 63},
    {"addon_forza",
     u"ForzaHorizon4.exe/Forza Horizon 4;forzamotorsport7.exe/Forza Motorsport 7;"
     u"ForzaHorizon5.exe/Forza Horizon 5",
     u"Forza(SLED)", u"Forza(SLED)", u"8.6.0.0", 14, 63},
    {"addon_kartkraft", u"project_k.exe/KartKraft;", u"KartKraft", u"KartKraft(UDP)", u"8.0.0.0",
     14, 63},
    {"addon_ac",
     u"acs.exe/Assetto Corsa(64bit);acs_x86.exe/Assetto Corsa(32bit);acs_pro.exe/Assetto Corsa "
     u"Pro;acc.exe/Assetto Corsa Competizione;acs_dmm.exe/Assetto Corsa(DMM);",
     u"Assetto Corsa", u"Assetto Corsa(v1.10-)", u"8.0.1.0", 24, 63},
    {"addon_iracing",
     u"iRacingSim.exe/iRacing(32bit);iRacingSim64.exe/iRacing(64bit);iRacingSimDX11.exe/"
     u"iRacing(32bitDx11);iRacingSim64DX11.exe/iRacing(64bitDX11);",
     u"iRacing", u"iRacing(iRacing SDK 1.10)", u"8.0.0.0", 8, 63},
    {"addon_race07", u"Race_Steam.exe/Race07;", u"Race 07", u"Race(Shared Memory 12/7/15)",
     u"8.0.0.1", 8, 31},
    {"addon_gtr2", u"GTR2.exe/GTR2;", u"GTR2", u"GTR2(v.1.0.0.0,v.1.1.0.0,Steam(Plugin))",
     u"8.0.0.0", 9, 63},
    {"addon_krp_mxb", u"kart.exe/Kart Racing Pro;mxbikes.exe/MX Bikes;",
     u"Kart Racing Pro/MX Bikes", u"Kart Racing Pro, MX Bikes (game plug-in)", u"8.0.0.0", 8, 63},
};

// Lists a library's defined dynamic symbols by running nm -D --defined-only and keeping the text
// after the last space of each line. The list is sorted so it can be compared with a sorted
// expected list. A failed popen gives an empty list, which then fails that comparison.
std::vector<std::string> DynamicSymbols(const std::string& path) {
    std::vector<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        // Strips the line ending so the split at the last space does not leave it in the symbol
        // name.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const auto space = s.rfind(' ');
        names.push_back(space == std::string::npos ? s : s.substr(space + 1));
    }
    pclose(pipe);
    std::sort(names.begin(), names.end());
    return names;
}

/// Host-style split of a support list: entries at ";", executable up to the first "/".
std::vector<std::pair<std::u16string, std::u16string>> SplitSupportList(std::u16string list) {
    // Example: u"a.exe/A;b" gives one pair (a.exe, A); "b" has no slash and is skipped, and the
    // list needs no trailing separator.
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(u';', start);
        if (end == std::u16string::npos)
            end = list.size();
        const std::u16string entry = list.substr(start, end - start);
        const std::size_t slash = entry.find(u'/');
        if (!entry.empty() && slash != std::u16string::npos) {
            entries.emplace_back(entry.substr(0, slash), entry.substr(slash + 1));
        }
        // Steps past the separator; after the last entry this is size() + 1, which ends the loop.
        start = end + 1;
    }
    return entries;
}

// Each library must export exactly the thirteen functions plus the vehicle-name one. The wait
// descriptor is added only for the UDP libraries, and the failure reason only for the plug-in
// block library. The loaded function table must agree with nm.
TEST(AddonLibraries, ExportTheThirteenFunctionsAndTheirOptionalOnes) {
    std::vector<std::string> expected = {ORMCS_ADDON_EXPORT_NAMES};
    expected.push_back(ORMCS_ADDON_VEHICLE_NAME_EXPORT_NAME);
    // Sorted like the output of DynamicSymbols, so the vectors compare equal element by element.
    std::sort(expected.begin(), expected.end());
    // The optional ones: the UDP adapters' socket, the plug-in block's reasons.
    std::vector<std::string> udp = expected;
    udp.push_back(ORMCS_ADDON_WAIT_EXPORT_NAME);
    std::sort(udp.begin(), udp.end());
    std::vector<std::string> reasons = expected;
    reasons.push_back(ORMCS_ADDON_FAILURE_EXPORT_NAME);
    std::sort(reasons.begin(), reasons.end());
    for (const Identity& id : kIdentities) {
        const std::string library = id.library;
        const bool readsUdp =
            library == "addon_f1" || library == "addon_forza" || library == "addon_kartkraft";
        const bool givesReasons = library == "addon_krp_mxb";
        EXPECT_EQ(DynamicSymbols(AddonPath(id.library)),
                  readsUdp ? udp : (givesReasons ? reasons : expected))
            << id.library;
        auto a = LoadAddon(AddonPath(id.library));
        ASSERT_TRUE(a.library) << id.library;
        // The loader must find each optional export exactly where nm listed it, and nowhere else.
        EXPECT_EQ(a.fn.GetDataWaitDescriptor != nullptr, readsUdp) << id.library;
        EXPECT_EQ(a.fn.GetDataFailure != nullptr, givesReasons) << id.library;
    }
}

// What the game setting dialog says about per-car motions comes from here: only games whose
// telemetry names the car may offer them.
TEST(AddonLibraries, SayWhichGamesNameTheCar) {
    struct Case {
        const char* library;
        const char16_t* exe;
        int expected;
    };
    // Names match without regard to letter case (f1_2020.exe, iracingsim64dx11.exe); kartkraft.exe
    // is not in its library's list and is expected to give NEVER.
    const Case cases[] = {
        {"addon_f1", u"f1_2020.exe", ORMCS_VEHICLE_NAME_ALWAYS},
        {"addon_f1", u"F1_2021_dx12.exe", ORMCS_VEHICLE_NAME_ALWAYS},
        {"addon_f1", u"dirt4.exe", ORMCS_VEHICLE_NAME_NEVER},
        {"addon_f1", u"f1_2015.exe", ORMCS_VEHICLE_NAME_NEVER},
        {"addon_forza", u"forzahorizon5.exe", ORMCS_VEHICLE_NAME_ALWAYS},
        {"addon_ac", u"acs.exe", ORMCS_VEHICLE_NAME_ALWAYS},
        {"addon_gtr2", u"gtr2.exe", ORMCS_VEHICLE_NAME_SOMETIMES},
        {"addon_kartkraft", u"kartkraft.exe", ORMCS_VEHICLE_NAME_NEVER},
        {"addon_iracing", u"iracingsim64dx11.exe", ORMCS_VEHICLE_NAME_ALWAYS},
        {"addon_race07", u"race_steam.exe", ORMCS_VEHICLE_NAME_NEVER},
        {"addon_krp_mxb", u"kart.exe", ORMCS_VEHICLE_NAME_NEVER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // A fresh load per case; every library must provide ReportsVehicleName, not only those
        // that can name the car.
        auto a = LoadAddon(AddonPath(c.library));
        ASSERT_TRUE(a.library);
        ASSERT_NE(a.fn.ReportsVehicleName, nullptr);
        EXPECT_EQ(a.fn.ReportsVehicleName(c.exe), c.expected);
        EXPECT_EQ(a.fn.ReportsVehicleName(nullptr), ORMCS_VEHICLE_NAME_NEVER);
    }
}

// Checks each library's identity strings and masks, an API version of 7, and 0 from GetDataAxis
// (null or real buffer) and from GetDataPhysics with a null sample. It also checks that the
// support list and each of its entries fit the host's length limits.
TEST(AddonLibraries, IdentityAndMasks) {
    for (const Identity& id : kIdentities) {
        SCOPED_TRACE(id.library);
        auto a = LoadAddon(AddonPath(id.library));
        ASSERT_TRUE(a.library) << "rejected by the loader check";
        EXPECT_EQ(std::u16string(a.fn.GetSupportProcess()), id.processes);
        EXPECT_EQ(std::u16string(a.fn.GetDLLName()), id.name);
        EXPECT_EQ(std::u16string(a.fn.GetDLLDescription()), id.description);
        EXPECT_EQ(std::u16string(a.fn.GetDLLVersion()), id.version);
        EXPECT_EQ(a.fn.GetAPIVersion(), 7);
        EXPECT_EQ(a.fn.GetUseGameSetting(), id.useMask);
        EXPECT_EQ(a.fn.GetSupportMotion(u"whatever.exe"), id.motionMask);
        EXPECT_EQ(a.fn.GetDataAxis(nullptr), 0);
        AxisData axis{};
        EXPECT_EQ(a.fn.GetDataAxis(&axis), 0);
        EXPECT_EQ(a.fn.GetDataPhysics(u"x.exe", nullptr), 0);

        const std::u16string list = a.fn.GetSupportProcess();
        // Entries are measured after the same split the host makes, so an executable or title too
        // long for the host fails here.
        EXPECT_LE(list.size(), 518u);
        for (const auto& [exe, title] : SplitSupportList(list)) {
            EXPECT_LE(exe.size(), 259u);
            EXPECT_LE(title.size(), 259u);
        }
    }
}

// This library's support list ends without a separator; the split must still yield its last entry.
TEST(AddonLibraries, SupportListWithoutTrailingSeparator) {
    auto a = LoadAddon(AddonPath("addon_forza"));
    ASSERT_TRUE(a.library);
    const auto entries = SplitSupportList(a.fn.GetSupportProcess());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].first, u"ForzaHorizon5.exe");
    EXPECT_EQ(entries[2].second, u"Forza Horizon 5");
}

TEST(AddonLibraries, LoaderCheckRejectsIncompleteOrOtherVersionLibraries) {
    // Fixture libraries built to lack an export or to report another API version must be refused
    // by LoadAddon.
    for (const char* fixture : {"test_addon_missing_export", "test_addon_version6"}) {
        auto a = LoadAddon(std::string(ADDON_FIXTURE_DIR) + "/" + fixture + ".so");
        EXPECT_FALSE(a.library) << fixture;
    }
    // The real ones beside them still load.
    EXPECT_TRUE(LoadAddon(AddonPath("addon_race07")).library);
}

/// Expected factory values of one executable.
struct Defaults {
    double bodyRates[3];
    double chairRates[5];
    int port;
    int bufferSize;  // -1: not written
    int sampling;
};

// Fills the game group with marker values first, so the checks can tell written fields from
// untouched ones: GAME_USER holds XYZ, GAME_D_TIME 77 and the buffer size 4321.
void ExpectDefaults(const AddonFunctions& fn, const std::u16string& exe, const Defaults& want) {
    SCOPED_TRACE(std::string(exe.begin(), exe.end()));
    tagSETTING_DATA s;
    std::memset(&s, 0, sizeof s);
    s.game.GAME_USER[0] = u'X';
    s.game.GAME_USER[1] = u'Y';
    s.game.GAME_USER[2] = u'Z';
    s.game.GAME_D_TIME = 77;
    s.game.GAME_DATA_BUFF_SIZE = 4321;
    // Every served executable must give 1. The mode, AMSD and averaging values below are the same
    // for every library; only the rates, port, buffer size and sampling differ.
    ASSERT_EQ(fn.GetDefaultSettingData(exe.c_str(), &s.body, &s.chair, &s.bodyBase, &s.game), 1);
    EXPECT_EQ(s.body.BODY_MODE, 1);
    EXPECT_EQ(s.body.BODY_AMSD_SPEED, 125);
    EXPECT_EQ(s.body.BODY_AMSD_ACCEL, 1500);
    EXPECT_EQ(s.body.BODY_AMSD_SLOWDOWN, 1500);
    EXPECT_EQ(s.body.BODY_AVG, 2);
    EXPECT_EQ(s.body.BODY_EFFECT, 1);
    EXPECT_EQ(s.body.BODY_RATE_FR, want.bodyRates[0]);
    EXPECT_EQ(s.body.BODY_RATE_FL, want.bodyRates[1]);
    EXPECT_EQ(s.body.BODY_RATE_UD, want.bodyRates[2]);
    EXPECT_EQ(s.chair.CHAIR_MODE, 1);
    EXPECT_EQ(s.chair.CHAIR_AMSD_SPEED, 250);
    EXPECT_EQ(s.chair.CHAIR_AMSD_ACCEL, 1500);
    EXPECT_EQ(s.chair.CHAIR_AMSD_SLOWDOWN, 1500);
    EXPECT_EQ(s.chair.CHAIR_AMSD2_SPEED, 125);
    EXPECT_EQ(s.chair.CHAIR_AMSD2_ACCEL, 1500);
    EXPECT_EQ(s.chair.CHAIR_AMSD2_SLOWDOWN, 1500);
    EXPECT_EQ(s.chair.CHAIR_AVG, 10);
    EXPECT_EQ(s.chair.seatEffect, 1);
    EXPECT_EQ(s.chair.CHAIR_RATE_FB, want.chairRates[0]);
    EXPECT_EQ(s.chair.CHAIR_RATE_RL, want.chairRates[1]);
    EXPECT_EQ(s.chair.CHAIR_RATE_R_R, want.chairRates[2]);
    EXPECT_EQ(s.chair.CHAIR_RATE_R_F, want.chairRates[3]);
    EXPECT_EQ(s.chair.CHAIR_SLIDE_S, want.chairRates[4]);
    EXPECT_EQ(s.bodyBase.BODYBASE_MODE, 1);
    EXPECT_EQ(s.bodyBase.BODYBASE_F_AMSD_SPEED, 125);
    EXPECT_EQ(s.bodyBase.BODYBASE_F_AMSD_ACCEL, 1500);
    EXPECT_EQ(s.bodyBase.BODYBASE_F_AMSD_SLOWDOWN, 1500);
    EXPECT_EQ(s.bodyBase.BODYBASE_R_AMSD_SPEED, 125);
    EXPECT_EQ(s.bodyBase.BODYBASE_R_AMSD_ACCEL, 1500);
    EXPECT_EQ(s.bodyBase.BODYBASE_R_AMSD_SLOWDOWN, 1500);
    EXPECT_EQ(s.bodyBase.BODYBASE_OVER_F, 0.0);  // doubles of the base are not written
    // The int at offset 0 is cleared: both of its UTF-16 units, nothing after them.
    EXPECT_EQ(s.game.GAME_USER[0], u'\0');
    EXPECT_EQ(s.game.GAME_USER[1], u'\0');
    EXPECT_EQ(s.game.GAME_USER[2], u'Z');
    EXPECT_EQ(s.game.GAME_D_TIME, 0u);
    EXPECT_EQ(s.game.GAME_PORT, want.port);
    // A bufferSize of -1 expects the marker 4321 to survive, because that library leaves the field
    // unwritten.
    EXPECT_EQ(s.game.GAME_DATA_BUFF_SIZE, want.bufferSize < 0 ? 4321 : want.bufferSize);
    EXPECT_EQ(s.game.GAME_SAMPLING, want.sampling);
}

// Every executable starts from the UDP defaults, which are then overridden per library; for the
// multi-game library, buffer size and port depend on the executable.
TEST(AddonLibraries, FactorySettingsForEveryServedExecutable) {
    const Defaults udp{{2.0, 1.0, 0.5}, {6.5, 3.5, 6.5, 6.5, 0.035}, 30777, 256, 30};
    const Defaults memory{{5.0, 1.0, 0.5}, {6.5, 3.5, 6.5, 6.5, 0.035}, 0, -1, 10};
    const Defaults ac{{0.6, 0.6, 0.0}, {1.0, 0.6, 3.9, 6.5, 0.0}, 0, -1, 10};
    for (const Identity& id : kIdentities) {
        auto a = LoadAddon(AddonPath(id.library));
        ASSERT_TRUE(a.library);
        // Every entry of the library's own support list is checked, so an executable listed there
        // without factory values fails, since nothing would be written for it.
        for (const auto& [exe, title] : SplitSupportList(id.processes)) {
            Defaults want = udp;
            const std::string lib = id.library;
            if (lib == "addon_ac") {
                want = ac;
            } else if (lib == "addon_iracing" || lib == "addon_race07" || lib == "addon_gtr2") {
                want = memory;
            } else if (lib == "addon_kartkraft") {
                // The kart library keeps the UDP rates, buffer size and sampling and changes only
                // its port.
                want.port = 5000;
            } else if (lib == "addon_krp_mxb") {
                // Body rates of the other kart game; shared-memory port and polling.
                want.port = 0;
                want.bufferSize = -1;
                want.sampling = 10;
            } else if (lib == "addon_f1") {
                const std::u16string e = exe;
                const bool big = e == u"F1_2017.exe" || e == u"F1_2018.exe" ||
                                 e == u"F1_2019.exe" || e == u"F1_2019_dx12.exe" ||
                                 e == u"F1_2020.exe" || e == u"F1_2020_dx12.exe" ||
                                 e == u"F1_2021_dx12.exe";
                const bool newPort = e == u"F1_2020.exe" || e == u"F1_2020_dx12.exe" ||
                                     e == u"F1_2021_dx12.exe" || e == u"Grid_dx12.exe" ||
                                     e == u"WRCG.exe";
                // Example: F1_2020.exe is in both sets, so it expects buffer 6144 and port 20777;
                // F1_2015.exe is in neither and gets 256 and 30777.
                want.bufferSize = big ? 6144 : 256;
                want.port = newPort ? 20777 : 30777;
            }
            ExpectDefaults(a.fn, exe, want);
        }
    }
}

TEST(AddonLibraries, FactorySettingsNameRules) {
    auto a = LoadAddon(AddonPath("addon_f1"));
    ASSERT_TRUE(a.library);
    // Another letter case still matches.
    tagSETTING_DATA s;
    std::memset(&s, 0, sizeof s);
    // Null pointers for the body, chair and base groups are accepted; only the game group is
    // written.
    ASSERT_EQ(a.fn.GetDefaultSettingData(u"f1_2020.EXE", nullptr, nullptr, nullptr, &s.game), 1);
    EXPECT_EQ(s.game.GAME_PORT, 20777);
    EXPECT_EQ(s.game.GAME_DATA_BUFF_SIZE, 6144);
    EXPECT_EQ(s.body.BODY_MODE, 0);  // null groups are skipped
    // Null name: 0. A name the addon does not serve: 1, nothing written.
    EXPECT_EQ(a.fn.GetDefaultSettingData(nullptr, &s.body, &s.chair, &s.bodyBase, &s.game), 0);
    tagSETTING_DATA untouched;
    // Setting every byte to 0xA5 makes any write visible to the memcmp below.
    std::memset(&untouched, 0xA5, sizeof untouched);
    tagSETTING_DATA copy = untouched;
    // Names that only nearly match (one letter short, one extra, empty) must not count as served,
    // yet the call still returns 1.
    for (const char16_t* other : {u"notepad.exe", u"F1_2020.ex", u"F1_2020.exe2", u""}) {
        EXPECT_EQ(
            a.fn.GetDefaultSettingData(other, &copy.body, &copy.chair, &copy.bodyBase, &copy.game),
            1);
        EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
    }
}

}  // namespace
