// A settings file as the Windows version leaves it (UTF-16LE with BOM, CRLF line ends, key
// names in mixed case, comments and keys this program does not know) must load with every
// value and, when saved unchanged, come back line for line as it was.
#include "settings/hardware_setting_files.h"
#include "settings/ini_document.h"
#include "settings/ini_file_motion.h"
#include "settings/main_setting.h"
#include "settings/rig_safety_setting.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <platform/text.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::Utf16LeWithBom;
using testing::WriteBytes;

// Builds the ASCII text of a full Setting.ini in the file's stored form, with every line ended by
// CRLF, blank lines included. Key names are in mixed case, and the file holds a comment and a key
// this program does not read. Where a value is numbered, the checks below read it back at a known
// place.
std::string HandWrittenFile() {
    std::vector<std::string> lines = {
        "; written on Windows",
        "[Main_Setting]",
        "Use_UserMotion=1",
        "use_log=0",
        "Debug=0",
        "PlugSetupExe=plugsetup",
        "FWUPEXE=fwflash0",
        "",
        "[com_setting]",
        "Type=1",
        "Boudrate=250000",
        "Port=4",
        "Tcp_Auto_Search=0",
        "tcp_ip=0A00A8C072",
        "TCP_PORT=60177",
        "UDP_PORT=60000",
        "ECAT_AUTO_SEARCH=1",
        "ECAT_CHECK_SLAVE=0",
        "ECAT_SAFE_MODE=1",
        "ECAT_SLAVE_CNT=0",
        "Ecat_Device_Name=enp3s0",
        "MNET_LINE_NO=1",
        "MNET_CHECK_SLAVE=0",
        "MNET_SLAVE_CNT=0",
        "InternalOut_Use=1",
        "INTERNALOUT_PORT=56780",
        "INTERNALOUT_INTERVAL=5",
        "SomethingNew=keep me",
        "",
    };
    // A section only this program writes: the emergency-stop key and park positions.
    lines.push_back("[Rig_Safety]");
    // PARK_k fills park[k-1]: PARK_3=0 gives park[2]==0, and the test expects the -1 entries to
    // read as kParkAtCentre.
    lines.push_back("Stop_Key=123");
    for (int k = 1; k <= 8; ++k)
        lines.push_back("PARK_" + std::to_string(k) + "=" + std::to_string(k == 3 ? 0 : -1));
    lines.push_back("");
    lines.push_back("[Actuator_Setting]");
    lines.push_back("om=4");
    // Three geometry keys for indices 0 to 5, each with value 700+k. So omd_wbase_5=705 lands in
    // geometry[5].OMD_WBASE.
    const char* geometry[] = {"Omd_FTread_", "OMD_RTREAD_", "omd_wbase_"};
    for (const char* g : geometry) {
        for (int k = 0; k < 6; ++k)
            lines.push_back(g + std::to_string(k) + "=" + std::to_string(700 + k));
    }
    // The 8 families times 33 slots take n from 0 to 263 in order, so INF_AXISNO_0 is 0 and
    // INF_TYPE_32 is 8*33-1=263.
    const char* families[] = {"Inf_AxisNo_", "INF_CENTER_", "INF_STROKE_",  "INF_TOMOVE_",
                              "INF_DATA1_",  "INF_DATA2_",  "inf_reverse_", "INF_TYPE_"};
    // n keeps counting into the chair and body-base integers (264 upward). Every numbered value is
    // then distinct, and a value saved under the wrong key would change the saved text.
    int n = 0;
    for (const char* f : families) {
        for (int j = 0; j < 33; ++j)
            lines.push_back(f + std::to_string(j) + "=" + std::to_string(n++));
    }
    lines.push_back("");
    // The section is named in mixed case after the executable, but it is loaded and saved under
    // the lower-case name, so section lookup must ignore case.
    lines.push_back("[AC2-Win64-Shipping.exe]");
    lines.push_back("Game_User=My Rally");
    lines.push_back("GAME_PORT=9996");
    lines.push_back("GAME_USE_PORT_S=0");
    lines.push_back("GAME_PORT_S=0");
    lines.push_back("GAME_DATA_BUFF_SIZE=0");
    lines.push_back("Game_Sampling=16");
    // An empty value must come back as the bare "GAME_PW=" line.
    lines.push_back("GAME_PW=");
    lines.push_back("GAME_D_TIME=600");
    lines.push_back("BODY_MODE=2");
    lines.push_back("BODY_AMSD_SPEED=1000");
    lines.push_back("BODY_AMSD_ACCEL=200");
    lines.push_back("BODY_AMSD_SLOWDOWN=200");
    lines.push_back("BODY_AVG=3");
    // The hex texts are the stored form; the loader turns them into the values in the trailing
    // comments, which the checks at the end compare against.
    lines.push_back("Body_Rate_FR=000000000000F03F2F");  // 1.0
    lines.push_back("BODY_RATE_FL=000000000000E03F1F");  // 0.5
    lines.push_back("BODY_RATE_UD=000000000000F83F37");  // 1.5
    lines.push_back("BODY_EFFECT=1");
    const char* chairInts[] = {"CHAIR_MODE",           "CHAIR_AMSD_SPEED",  "CHAIR_AMSD_ACCEL",
                               "CHAIR_AMSD_SLOWDOWN",  "CHAIR_AMSD2_SPEED", "CHAIR_AMSD2_ACCEL",
                               "CHAIR_AMSD2_SLOWDOWN", "CHAIR_AVG"};
    for (const char* k : chairInts)
        lines.push_back(std::string(k) + "=" + std::to_string(n++));
    const char* chairDoubles[] = {"CHAIR_RATE_FB", "CHAIR_RATE_RL", "CHAIR_RATE_R_R",
                                  "CHAIR_RATE_R_F", "CHAIR_SLIDE_S"};
    for (const char* k : chairDoubles)
        lines.push_back(std::string(k) + "=000000000000004040");  // 2.0
    const char* baseInts[] = {"BODYBASE_MODE",           "BODYBASE_F_AMSD_SPEED",
                              "BODYBASE_F_AMSD_ACCEL",   "BODYBASE_F_AMSD_SLOWDOWN",
                              "BODYBASE_R_AMSD_SPEED",   "BODYBASE_R_AMSD_ACCEL",
                              "BODYBASE_R_AMSD_SLOWDOWN"};
    for (const char* k : baseInts)
        lines.push_back(std::string(k) + "=" + std::to_string(n++));
    const char* baseDoubles[] = {
        "BODYBASE_OVER_F",    "BODYBASE_OVER_R",        "BODYBASE_REAR_MODOSHI",
        "BODYBASE_REAR_ZERO", "BODYBASE_FRONT_MODOSHI", "BODYBASE_FRONT_ZERO",
        "BODYBASE_MULTI_4",   "BODYBASE_MULTI_5",       "BODYBASE_MULTI_7",
        "BODYBASE_MULTI_8",   "BODYBASE_MULTI_9"};
    for (const char* k : baseDoubles)
        lines.push_back(std::string(k) + "=000000000000F03F2F");
    lines.push_back("ShiftShock_Valid=1");
    // Gear names run 1 to 6 and arrays 0 to 5: SHIFTSHOCK_TIMER_6=60 is read into
    // SHIFTSHOCK_TIMER[5].
    for (int g = 1; g <= 6; ++g)
        lines.push_back("SHIFTSHOCK_RATE_" + std::to_string(g) + "=000000000000E03F1F");
    for (int g = 1; g <= 6; ++g)
        lines.push_back("SHIFTSHOCK_TIMER_" + std::to_string(g) + "=" + std::to_string(10 * g));
    // CRLF follows every line, including the last, so the expected file ends with "\r\n".
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

TEST(WindowsFileRoundTrip, EveryValueSurvivesAndNothingElseChanges) {
    TempFolder dir;
    const std::string original = HandWrittenFile();
    // The loaders get the UTF-16LE form with a BOM, while the expected save result is the plain
    // ASCII text.
    WriteBytes(dir / "Setting.ini", Utf16LeWithBom(original));

    MainSetting main{};
    CIniFileMainSetting mainFile;
    // Each reader gets its path with BuildPath before Load, and all of them share the one
    // Setting.ini in the folder.
    ASSERT_EQ(mainFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(mainFile.Load(&main), 1);
    EXPECT_EQ(main.USE_USERMOTION, 1);

    ComSetting com{};
    CIniFileComSetting comFile;
    ASSERT_EQ(comFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(comFile.Load(&com), 1);
    EXPECT_EQ(com.TYPE, 1);
    EXPECT_EQ(com.BOUDRATE, 250000);
    EXPECT_EQ(com.PORT, 4);
    EXPECT_EQ(com.TCP_AUTO_SEARCH, 0);
    EXPECT_EQ(com.TCP_IP, 0xC0A8000Au);
    EXPECT_EQ(com.UDP_PORT, 60000);
    EXPECT_EQ(platform::FixedView(com.ECAT_DEVICE_NAME), u"enp3s0");
    EXPECT_EQ(com.INTERNALOUT_USE, 1);

    ActuatorSetting act{};
    CIniFileActuatorSetting actFile;
    ASSERT_EQ(actFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(actFile.Load(&act), 1);
    EXPECT_EQ(act.OM, 4);
    EXPECT_EQ(act.geometry[5].OMD_WBASE, 705);
    EXPECT_EQ(act.slot[0].INF_AXISNO, 0);
    EXPECT_EQ(act.slot[32].INF_TYPE, 8 * 33 - 1);

    RigSafetySetting safety{};
    CIniFileRigSafety safetyFile;
    ASSERT_EQ(safetyFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(safetyFile.Load(&safety), 1);
    EXPECT_EQ(safety.stopKey, 123u);
    EXPECT_EQ(safety.park[2], 0);
    EXPECT_EQ(safety.park[0], kParkAtCentre);

    const tagSETTING_DATA zero{};
    tagSETTING_DATA game{};
    CIniFileSetting gameFile;
    ASSERT_EQ(gameFile.BuildPath(dir.path()), 1);
    // The lower-case name finds the "[AC2-Win64-Shipping.exe]" section.
    ASSERT_EQ(gameFile.Load(u"ac2-win64-shipping.exe", &game, &zero), 1);
    EXPECT_EQ(platform::FixedView(game.game.GAME_USER), u"My Rally");
    EXPECT_EQ(game.game.GAME_SAMPLING, 16);
    EXPECT_EQ(game.game.GAME_D_TIME, 600u);
    EXPECT_EQ(game.body.BODY_RATE_UD, 1.5);
    EXPECT_EQ(game.chair.CHAIR_SLIDE_S, 2.0);
    EXPECT_EQ(game.bodyBase.BODYBASE_MULTI_9, 1.0);
    EXPECT_EQ(game.shiftShock.SHIFTSHOCK_TIMER[5], 60);
    EXPECT_EQ(game.shiftShock.SHIFTSHOCK_RATE[5], 0.5);

    // Each save rewrites the same file in turn, so each must keep the lines the earlier saves
    // wrote and the ones no class reads.
    ASSERT_EQ(mainFile.SaveUseUserMotion(main.USE_USERMOTION), 1);
    ASSERT_EQ(comFile.Save(com), 1);
    ASSERT_EQ(actFile.Save(act), 1);
    ASSERT_EQ(safetyFile.Save(safety), 1);
    ASSERT_EQ(gameFile.Save(u"ac2-win64-shipping.exe", game), 1);

    // Written as UTF-8 now, with the file's CRLF line ends, and otherwise the same text.
    std::string saved = ReadBytes(dir / "Setting.ini");
    // An exact match shows that key case, the comment, "SomethingNew", blank lines, section order
    // and CRLF all stay. It also shows that no BOM is written.
    EXPECT_EQ(saved, original);
    EXPECT_EQ(IniDocument::Parse(saved).encoding(), IniDocument::Encoding::Utf8);
}

// A Windows-era file has no safety section: it loads with the defaults, saving the other
// sections does not add one, and saving the section adds it and keeps every other line.
TEST(WindowsFileRoundTrip, FileWithoutTheSafetySectionGetsItOnlyWhenItIsSaved) {
    TempFolder dir;
    // A Windows-era file with no RIG_SAFETY section.
    const std::string original = "[COM_SETTING]\r\nTYPE=1\r\n\r\n[Actuator_Setting]\r\nom=2\r\n";
    WriteBytes(dir / "Setting.ini", Utf16LeWithBom(original));
    CIniFileRigSafety safetyFile;
    ASSERT_EQ(safetyFile.BuildPath(dir.path()), 1);
    RigSafetySetting safety{};
    ASSERT_EQ(safetyFile.Load(&safety), 1);
    // 19 is the default stop key. The streamed text only labels a failure.
    EXPECT_EQ(safety.stopKey, 19u) << "Pause/Break";
    for (std::int32_t p : safety.park)
        EXPECT_EQ(p, kParkAtCentre);

    ComSetting com{};
    CIniFileComSetting comFile;
    ASSERT_EQ(comFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(comFile.Load(&com), 1);
    ASSERT_EQ(comFile.Save(com), 1);
    // Saving the com section must not add the absent safety section.
    EXPECT_EQ(ReadBytes(dir / "Setting.ini").find("RIG_SAFETY"), std::string::npos);

    safety.park[0] = 0;  // the lowest position, to get in and out
    safety.stopKey = 0;
    // This save has to add the section, since the file has none yet.
    ASSERT_EQ(safetyFile.Save(safety), 1);
    ActuatorSetting act{};
    CIniFileActuatorSetting actFile;
    ASSERT_EQ(actFile.BuildPath(dir.path()), 1);
    ASSERT_EQ(actFile.Load(&act), 1);
    ASSERT_EQ(actFile.Save(act), 1);  // another section saved after it: the section stays
    RigSafetySetting again{};
    ASSERT_EQ(safetyFile.Load(&again), 1);
    EXPECT_EQ(again.park[0], 0);
    EXPECT_EQ(again.stopKey, 0u);
    const std::string saved = ReadBytes(dir / "Setting.ini");
    // The com section text, CRLFs included, is still there after the safety section was added and
    // the actuator section was saved.
    EXPECT_NE(saved.find("[COM_SETTING]\r\nTYPE=1\r\n"), std::string::npos) << saved;

    // Out-of-range values keep their defaults.
    WriteBytes(dir / "Setting.ini",
               Utf16LeWithBom("[RIG_SAFETY]\r\nSTOP_KEY=999\r\nPARK_2=-7\r\n"));
    // again holds stopKey 0 and park[0] 0 from the last load. Getting 19 and kParkAtCentre for 999
    // and -7 shows that Load starts from the defaults and keeps them when a value is out of range.
    ASSERT_EQ(safetyFile.Load(&again), 1);
    EXPECT_EQ(again.stopKey, 19u);
    EXPECT_EQ(again.park[1], kParkAtCentre);
}

}  // namespace
}  // namespace settings
