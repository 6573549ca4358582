/*
 * Tests how the Setting.ini records are loaded and saved: the main flags, the per-user path
 * builders, the COM and actuator hardware records, the per-game records and the shift-shock group.
 * Each fixture test writes a Setting.ini into a temporary folder, points a file object at it with
 * BuildPath or SetFilePath, then compares the loaded record field by field or as whole bytes with
 * memcmp. Saves are checked against the exact text written and by loading the result back.
 */
#include "settings/hardware_setting_files.h"
#include "settings/ini_file_motion.h"
#include "settings/main_setting.h"
#include "settings/setting_paths.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <platform/text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class SettingFileTest : public ::testing::Test {
  protected:
    // Every fixture test works on the one Setting.ini in its own temporary folder.
    void Write(const std::string& text) { WriteBytes(dir / "Setting.ini", text); }
    std::string Read() { return ReadBytes(dir / "Setting.ini"); }
    TempFolder dir;
};

// ---- main settings --------------------------------------------------------------------------

TEST_F(SettingFileTest, MainSettingFlagsReadAsPresentAndNonzero) {
    struct Case {
        const char* line;
        int useLog;
    };
    // Any present nonzero whole number reads as 1, text or a missing key reads as 0, and the key
    // matches in lower case: "use_log=-1" gives 1.
    const Case cases[] = {{"USE_LOG=2\n", 1}, {"USE_LOG=abc\n", 0}, {"", 0}, {"use_log=-1\n", 1}};
    for (const auto& c : cases) {
        Write(std::string("[MAIN_SETTING]\nDEBUG=1\n") + c.line);
        CIniFileMainSetting file;
        ASSERT_EQ(file.BuildPath(dir.path()), 1);
        MainSetting m{};
        ASSERT_EQ(file.Load(&m), 1);
        EXPECT_EQ(m.USE_LOG, c.useLog) << c.line;
        EXPECT_EQ(m.DEBUG, 1);
        EXPECT_EQ(m.USE_USERMOTION, 0);
        EXPECT_EQ(platform::FixedView(m.PLUGSETUPEXE), kDefaultPlugSetupExe);
        EXPECT_EQ(platform::FixedView(m.FWUPEXE), kDefaultFwUpExe);
    }
}

TEST_F(SettingFileTest, MainSettingWritesOnlyUseUserMotion) {
    Write("[MAIN_SETTING]\nFWUPEXE=flash-tool\n");
    CIniFileMainSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ASSERT_EQ(file.SaveUseUserMotion(1), 1);
    // The save changes only USE_USERMOTION, adding it after the existing lines, and leaves FWUPEXE
    // as it was.
    EXPECT_EQ(Read(), "[MAIN_SETTING]\nFWUPEXE=flash-tool\nUSE_USERMOTION=1\n");
    MainSetting m{};
    ASSERT_EQ(file.Load(&m), 1);
    EXPECT_EQ(m.USE_USERMOTION, 1);
    EXPECT_EQ(platform::FixedView(m.FWUPEXE), u"flash-tool");
}

TEST(SettingFilePaths, FirstStartCreatesThePerUserFolderAndEverythingDefaults) {
    TempFolder home;
    // The old XDG_CONFIG_HOME is kept and put back before any ASSERT, so a failure cannot leave
    // the variable pointing at a folder that is about to be deleted.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    std::u16string path;
    int ok = BuildUserSettingPath(kSettingFileName, path);
    if (old) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_EQ(ok, 1);
    // The path is built under XDG_CONFIG_HOME, and the two folders leading to Setting.ini are
    // created.
    EXPECT_EQ(path, platform::Utf8ToUtf16((home / "Norvak/ORMIX/Setting.ini").string()));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Norvak/ORMIX"));

    CIniFileComSetting com;
    ASSERT_EQ(com.SetPath(std::u16string_view(path)), 1);
    ComSetting c{};
    ASSERT_EQ(com.Load(&c), 1);
    ComSetting d = DefaultComSetting();
    // No Setting.ini exists yet, so the load must give exactly DefaultComSetting.
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

TEST(SettingFilePaths, BuildersFailForLongPathsAndDoNotCreateProgramFolders) {
    TempFolder dir;
    std::u16string path;
    // A 300-character name is refused, returning 0 and leaving the path empty; an empty base
    // folder is refused too.
    EXPECT_EQ(BuildIniPath(dir.path(), u"", std::u16string(300, u'x'), true, path), 0);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(BuildIniPath({}, u"", u"a.ini", false, path), 0);
    ASSERT_EQ(BuildProgramPath(kLanguageFolderName, kLanguageFileName, path, dir.path()), 1);
    EXPECT_EQ(path, platform::Utf8ToUtf16((dir / "Language/Language.ini").string()));
    // BuildProgramPath only builds the path and creates no folder, while BuildUserSettingPath
    // creates the nested a/b.
    EXPECT_FALSE(std::filesystem::exists(dir / "Language"));
    EXPECT_EQ(BuildUserSettingPath(kUserMotionFileName, path, dir / "a/b"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));
}

// ---- communication --------------------------------------------------------------------------

TEST_F(SettingFileTest, ComSettingReadsPortLowBitsAndTheAddressStructure) {
    Write(
        "[COM_SETTING]\nPORT=259\nTCP_IP=0A00A8C072\nINTERNALOUT_USE=7\nTYPE=1\n"
        "ECAT_DEVICE_NAME=\n");
    CIniFileComSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ComSetting c{};
    ASSERT_EQ(file.Load(&c), 1);
    // PORT keeps only its low 8 bits: 259 is 256 + 3, so it reads as 3.
    EXPECT_EQ(c.PORT, 3);
    EXPECT_EQ(c.TCP_IP, 0xC0A8000Au);  // 192.168.0.10
    // INTERNALOUT_USE is a flag, so 7 reads as 1.
    EXPECT_EQ(c.INTERNALOUT_USE, 1);
    EXPECT_EQ(c.TYPE, 1);
    EXPECT_EQ(c.ECAT_DEVICE_NAME[0], 0);
    EXPECT_EQ(c.TCP_PORT, 60177);  // missing keys keep the defaults
    EXPECT_EQ(c.ECAT_SAFE_MODE, 1);
    EXPECT_EQ(c.MNET_LINE_NO, 1);
    EXPECT_EQ(c.INTERNALOUT_PORT, 56780);
    EXPECT_EQ(c.INTERNALOUT_INTERVAL, 5);

    // Only the last pair of characters differs from the form above. The checksum fails, so the
    // address falls back to the default 127.0.0.1.
    Write("[COM_SETTING]\nTCP_IP=0A00A8C073\n");  // edited checksum: default address
    ASSERT_EQ(file.Load(&c), 1);
    EXPECT_EQ(c.TCP_IP, 0x7F000001u);
}

TEST_F(SettingFileTest, ComSettingWithoutItsSectionTakesEveryDefault) {
    Write("[MAIN_SETTING]\nDEBUG=1\n");
    CIniFileComSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ComSetting c{};
    // Filling with 0xA5 makes any field that Load leaves untouched show up as garbage instead of
    // passing for a zero default.
    std::memset(&c, 0xA5, sizeof c);
    ASSERT_EQ(file.Load(&c), 1);
    struct Field {
        const char* key;
        long long value, expected;
    };
    const Field fields[] = {
        {"TYPE", c.TYPE, 0},
        {"BOUDRATE", c.BOUDRATE, 0},
        {"PORT", c.PORT, 0},
        {"TCP_AUTO_SEARCH", c.TCP_AUTO_SEARCH, 1},
        {"TCP_IP", c.TCP_IP, 0x7F000001},  // 127.0.0.1
        {"TCP_PORT", c.TCP_PORT, 60177},
        {"UDP_PORT", c.UDP_PORT, 60177},
        {"ECAT_AUTO_SEARCH", c.ECAT_AUTO_SEARCH, 1},
        {"ECAT_DEVICE_NAME", c.ECAT_DEVICE_NAME[0], 0},
        {"ECAT_CHECK_SLAVE", c.ECAT_CHECK_SLAVE, 0},
        {"ECAT_SLAVE_CNT", c.ECAT_SLAVE_CNT, 0},
        {"ECAT_SAFE_MODE", c.ECAT_SAFE_MODE, 1},
        {"MNET_LINE_NO", c.MNET_LINE_NO, 1},
        {"MNET_CHECK_SLAVE", c.MNET_CHECK_SLAVE, 0},
        {"MNET_SLAVE_CNT", c.MNET_SLAVE_CNT, 0},
        {"INTERNALOUT_USE", c.INTERNALOUT_USE, 0},
        {"INTERNALOUT_PORT", c.INTERNALOUT_PORT, 56780},
        {"INTERNALOUT_INTERVAL", c.INTERNALOUT_INTERVAL, 5},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.value, f.expected) << f.key;
}

TEST_F(SettingFileTest, ComSettingSaveWritesItsKeysInOrderAndNeverTheHandEditedOnes) {
    // A hand-edited UDP_PORT line that already stands in the section is left as it is.
    Write("[COM_SETTING]\nUDP_PORT=1234\n");
    CIniFileComSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ComSetting c = DefaultComSetting();
    c.TCP_IP = 0xC0A8000A;
    c.BOUDRATE = 115200;
    c.INTERNALOUT_USE = 1;
    platform::CopyToFixed(c.ECAT_DEVICE_NAME, u"eth0");
    ASSERT_EQ(file.Save(c), 1);
    // The save appends its keys in this fixed order after the existing line. BOUDRATE, UDP_PORT
    // and the INTERNALOUT keys are not written, even though BOUDRATE and INTERNALOUT_USE were
    // changed.
    EXPECT_EQ(Read(),
              "[COM_SETTING]\nUDP_PORT=1234\nTYPE=0\nPORT=0\nTCP_AUTO_SEARCH=1\n"
              "TCP_IP=0A00A8C072\nTCP_PORT=60177\nECAT_AUTO_SEARCH=1\nECAT_CHECK_SLAVE=0\n"
              "ECAT_SAFE_MODE=1\nECAT_SLAVE_CNT=0\nECAT_DEVICE_NAME=eth0\nMNET_LINE_NO=1\n"
              "MNET_CHECK_SLAVE=0\nMNET_SLAVE_CNT=0\n");
}

// ---- actuators ------------------------------------------------------------------------------

TEST(ActuatorSettingDefaults, MatchTheFactoryTables) {
    ActuatorSetting a = DefaultActuatorSetting();
    EXPECT_EQ(a.OM, 2);
    EXPECT_EQ(a.geometry[0].OMD_WBASE, 0);
    EXPECT_EQ(a.geometry[3].OMD_FTREAD, 810);
    EXPECT_EQ(a.geometry[3].OMD_WBASE, 1040);
    EXPECT_EQ(a.geometry[5].OMD_WBASE, 980);
    struct Slot {
        int j, axis, center, stroke, data1;
    };
    // Each row is slot index, axis, center, stroke and INF_DATA1; INF_DATA2 is 140 wherever
    // INF_DATA1 is nonzero, and INF_TYPE always equals the slot index.
    const Slot slots[] = {
        {0, 0, 0, 0, 0},           {1, 1, 2500, 5000, 160},    {6, 6, 1800, 10000, 160},
        {14, 8, 5000, 10000, 160}, {19, 0, 2500, 5000, 160},   {21, 0, 5000, 10000, 160},
        {28, 0, 0, 0, 0},          {30, 8, 10000, 20000, 160}, {32, 2, 5000, 10000, 160}};
    for (const auto& s : slots) {
        const ActuatorSlot& slot = a.slot[s.j];
        EXPECT_EQ(slot.INF_AXISNO, s.axis) << s.j;
        EXPECT_EQ(slot.INF_CENTER, s.center) << s.j;
        EXPECT_EQ(slot.INF_STROKE, s.stroke) << s.j;
        EXPECT_EQ(slot.INF_DATA1, s.data1) << s.j;
        EXPECT_EQ(slot.INF_DATA2, s.data1 == 0 ? 0 : 140) << s.j;
        EXPECT_EQ(slot.INF_TYPE, s.j);
    }
}

TEST(ActuatorSettingDefaults, EverySlotAndGeometryRowFollowsTheFactoryTable) {
    const ActuatorSetting a = DefaultActuatorSetting();
    // Each row is FTREAD, RTREAD and WBASE for geometry index 0 to 5.
    const int geometry[6][3] = {{0, 0, 0},        {710, 800, 1000}, {710, 800, 1000},
                                {810, 810, 1040}, {710, 800, 980},  {710, 800, 980}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a.geometry[k].OMD_FTREAD, geometry[k][0]) << k;
        EXPECT_EQ(a.geometry[k].OMD_RTREAD, geometry[k][1]) << k;
        EXPECT_EQ(a.geometry[k].OMD_WBASE, geometry[k][2]) << k;
    }
    // Slot ranges; the axis numbers count up from `axis` inside a range (0: every axis 0).
    struct Range {
        int first, last, axis, center, stroke;
    };
    const Range ranges[] = {
        {0, 0, 0, 0, 0},           {1, 4, 1, 2500, 5000},    {5, 6, 5, 1800, 10000},
        {7, 10, 1, 2500, 5000},    {11, 12, 5, 1800, 10000}, {13, 14, 7, 5000, 10000},
        {15, 18, 1, 2500, 5000},   {19, 20, 0, 2500, 5000},  {21, 21, 0, 5000, 10000},
        {22, 25, 1, 2500, 5000},   {26, 27, 5, 1800, 10000}, {28, 28, 0, 0, 0},
        {29, 30, 7, 10000, 20000}, {31, 32, 1, 5000, 10000},
    };
    int next = 0;
    for (const auto& r : ranges) {
        // The ranges must follow on without gaps or overlaps, starting at slot 0.
        ASSERT_EQ(r.first, next);
        for (int j = r.first; j <= r.last; ++j) {
            const ActuatorSlot& slot = a.slot[j];
            const bool empty = j == 0 || j == 28;
            // Inside a range the axis number counts up: the range {7, 10, 1} gives slots 7 to 10
            // the axes 1 to 4. An axis of 0 stays 0 for every slot in its range.
            EXPECT_EQ(slot.INF_AXISNO, r.axis == 0 ? 0 : r.axis + (j - r.first)) << j;
            EXPECT_EQ(slot.INF_CENTER, r.center) << j;
            EXPECT_EQ(slot.INF_STROKE, r.stroke) << j;
            EXPECT_EQ(slot.INF_TOMOVE, 0) << j;
            EXPECT_EQ(slot.INF_DATA1, empty ? 0 : 160) << j;
            EXPECT_EQ(slot.INF_DATA2, empty ? 0 : 140) << j;
            EXPECT_EQ(slot.INF_REVERSE, 0) << j;
            EXPECT_EQ(slot.INF_TYPE, j);
        }
        next = r.last + 1;
    }
    // The last range must end at the final slot, so the table covers every slot.
    EXPECT_EQ(next, kActuatorSlotCount);
}

TEST_F(SettingFileTest, ActuatorSectionWithOnlyOmKeepsEverySlotDefault) {
    Write("[ACTUATOR_SETTING]\nOM=3\n");
    CIniFileActuatorSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ActuatorSetting a{};
    ASSERT_EQ(file.Load(&a), 1);
    ActuatorSetting expected = DefaultActuatorSetting();
    expected.OM = 3;
    // A section holding only OM leaves all geometry and slot values at their defaults, byte for
    // byte.
    EXPECT_EQ(std::memcmp(&a, &expected, sizeof a), 0);
}

TEST_F(SettingFileTest, ActuatorSaveWritesEveryFamilyInOrderAndLoadsBack) {
    CIniFileActuatorSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    ActuatorSetting a = DefaultActuatorSetting();
    a.OM = 4;
    a.geometry[2].OMD_RTREAD = 777;
    a.slot[29].INF_REVERSE = 1;
    // A negative center must survive the round trip.
    a.slot[0].INF_CENTER = -5;
    ASSERT_EQ(file.Save(a), 1);
    std::string text = Read();
    // OM, 18 geometry keys, 8 x 33 slot keys, one section line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + 18 + 264);
    // Keys are grouped by family: all geometry keys first, then every slot's INF_AXISNO, then
    // every slot's INF_CENTER, and so on.
    EXPECT_LT(text.find("OMD_WBASE_5="), text.find("INF_AXISNO_0="));
    EXPECT_LT(text.find("INF_AXISNO_32="), text.find("INF_CENTER_0="));
    EXPECT_LT(text.find("INF_REVERSE_32="), text.find("INF_TYPE_0="));
    ActuatorSetting back{};
    ASSERT_EQ(file.Load(&back), 1);
    EXPECT_EQ(std::memcmp(&a, &back, sizeof a), 0);
}

// ---- per-game records -----------------------------------------------------------------------

tagSETTING_DATA AddonDefaults() {
    tagSETTING_DATA d{};
    d.game.GAME_PORT = 20777;
    d.game.GAME_SAMPLING = 10;
    d.body.BODY_MODE = 2;
    d.body.BODY_RATE_FR = 0.75;
    d.chair.CHAIR_AVG = 4;
    d.chair.CHAIR_SLIDE_S = 0.1;
    d.chair.seatEffect = 1;
    d.bodyBase.BODYBASE_MULTI_9 = 2.5;
    // This rate is set only to show that the loader ignores it.
    d.shiftShock.SHIFTSHOCK_RATE[0] = 9.0;  // ignored: shift shock has fixed fall-backs
    return d;
}

TEST_F(SettingFileTest, GameSectionWithOnlySamplingTakesTheAddonDefaults) {
    Write("[dirt.exe]\nGAME_SAMPLING=16\n");
    CIniFileSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    const tagSETTING_DATA defaults = AddonDefaults();
    tagSETTING_DATA r{};
    ASSERT_EQ(file.Load(u"dirt.exe", &r, &defaults), 1);
    tagSETTING_DATA expected = defaults;
    expected.game.GAME_SAMPLING = 16;
    // Every missing key takes the addon default, except shift shock, which is reset to a zeroed
    // group whose rates are all 1.0.
    expected.shiftShock = ShiftShockSetting{};
    for (double& rate : expected.shiftShock.SHIFTSHOCK_RATE)
        rate = 1.0;
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
    EXPECT_EQ(r.shiftShock.SHIFTSHOCK_RATE[0], 1.0);

    // The record may be its own defaults, as the registry loads in place.
    tagSETTING_DATA inPlace = defaults;
    // The section name matches regardless of case, and the destination may be the defaults record
    // itself.
    ASSERT_EQ(file.Load(u"DIRT.EXE", &inPlace, &inPlace), 1);
    EXPECT_EQ(std::memcmp(&inPlace, &expected, sizeof r), 0);
    // A null section name or null defaults returns 0.
    EXPECT_EQ(file.Load(nullptr, &r, &defaults), 0);
    EXPECT_EQ(file.Load(u"x", &r, nullptr), 0);
}

TEST_F(SettingFileTest, EditedDoubleChecksumFallsBackToTheDefault) {
    // BODY_RATE_FR's stored form passes its check and reads as 1.0. CHAIR_SLIDE_S has the same
    // leading digits but a different final pair, so it fails and takes the default 0.1.
    Write("[g]\nBODY_RATE_FR=000000000000F03F2F\nCHAIR_SLIDE_S=000000000000F03F30\n");
    CIniFileSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    const tagSETTING_DATA defaults = AddonDefaults();
    tagSETTING_DATA r{};
    ASSERT_EQ(file.Load(u"g", &r, &defaults), 1);
    EXPECT_EQ(r.body.BODY_RATE_FR, 1.0);
    EXPECT_EQ(r.chair.CHAIR_SLIDE_S, 0.1);
}

TEST_F(SettingFileTest, ManagementPasswordIsCutTo63AndWrittenBackSo) {
    std::string pw(80, 'p');
    // The 'L' sits at index 62, the last character kept, so a cut one character shorter or longer
    // would show in the comparison.
    pw[62] = 'L';
    Write("[g]\nGAME_PW=" + pw + "\nGAME_USER=" + std::string(70, 'u') + "\n");
    CIniFileSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    const tagSETTING_DATA defaults{};
    tagSETTING_DATA r{};
    ASSERT_EQ(file.Load(u"g", &r, &defaults), 1);
    EXPECT_EQ(platform::FixedView(r.game.GAME_PW), platform::Utf8ToUtf16(pw.substr(0, 63)));
    // GAME_USER is cut to 63 characters in the same way, from 70.
    EXPECT_EQ(platform::FixedLength(r.game.GAME_USER), 63u);
    ASSERT_EQ(file.Save(u"g", r), 1);
    // The save writes back the cut password, not the 80 characters from the file.
    EXPECT_NE(Read().find("GAME_PW=" + pw.substr(0, 63) + "\n"), std::string::npos);
}

TEST_F(SettingFileTest, GameRecordRoundTripsEveryKey) {
    CIniFileSetting file;
    ASSERT_EQ(file.BuildPath(dir.path()), 1);
    tagSETTING_DATA r = AddonDefaults();
    // Leading and trailing spaces, non-ASCII text, a value near the unsigned maximum, and a tiny
    // and a huge double all have to come back exactly.
    platform::CopyToFixed(r.game.GAME_USER, u" Rally \u65E5\u672C ");
    r.game.GAME_D_TIME = 0xFFFFFFF0u;
    r.game.GAME_USE_PORT_S = 1;
    r.body.BODY_RATE_UD = -3.25e-7;
    r.bodyBase.BODYBASE_OVER_R = 1e300;
    r.shiftShock.SHIFTSHOCK_VALID = 1;
    r.shiftShock.SHIFTSHOCK_RATE[5] = 0.5;
    r.shiftShock.SHIFTSHOCK_TIMER[2] = 120;
    r.chair.seatEffect = 0;  // not stored: comes from the defaults
    ASSERT_EQ(file.Save(u"wrc.exe", r), 1);
    const tagSETTING_DATA zero{};
    tagSETTING_DATA back{};
    // Zeroed defaults leave no field any value except the stored one, so a key that is not saved
    // shows up as a difference.
    ASSERT_EQ(file.Load(u"wrc.exe", &back, &zero), 1);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

// ---- user-motion groups ---------------------------------------------------------------------

TEST_F(SettingFileTest, ShiftShockValidIsAFlagAndRatesDefaultToOne) {
    // CIniFileMotion takes the full file path instead of a folder.
    Write("[g]\nSHIFTSHOCK_VALID=5\nSHIFTSHOCK_TIMER_6=40\nSHIFTSHOCK_RATE_2=000000000000E03F1F\n");
    CIniFileMotion file;
    ASSERT_EQ(file.SetFilePath(dir / "Setting.ini"), 1);
    ShiftShockSetting s{};
    ASSERT_EQ(file.LoadShiftShock(u"g", &s), 1);
    // A VALID of 5 reads as the flag 1. The missing RATE_1 becomes 1.0 and the missing TIMER_1
    // becomes 0.
    EXPECT_EQ(s.SHIFTSHOCK_VALID, 1);
    EXPECT_EQ(s.SHIFTSHOCK_RATE[0], 1.0);
    EXPECT_EQ(s.SHIFTSHOCK_RATE[1], 0.5);
    EXPECT_EQ(s.SHIFTSHOCK_TIMER[5], 40);
    EXPECT_EQ(s.SHIFTSHOCK_TIMER[0], 0);
}

}  // namespace
}  // namespace settings
