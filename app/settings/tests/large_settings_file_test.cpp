// A large Setting.ini (tens of thousands of per-game sections) loads in time linear in its
// size. Counted, not timed: the work is the lines the documents look at, and four times the
// sections must cost about four times the lines (a lookup that scanned the file would cost
// sixteen). The timing of a 2 MB file is in bench/settings_load_bench.
#include "settings/hardware_setting_files.h"
#include "settings/ini_document.h"
#include "settings/ini_file_motion.h"
#include "settings/setting_check.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <platform/text.h>

#include <fstream>
#include <string>

namespace settings {
namespace {

// COM and actuator sections, then `games` per-game sections of a few keys each.
void WriteLargeSettingFile(const std::filesystem::path& file, int games) {
    std::ofstream out(file, std::ios::binary);
    out << "[COM_SETTING]\r\nTYPE=1\r\nTCP_PORT=60177\r\n[ACTUATOR_SETTING]\r\nOM=2\r\n";
    for (int i = 0; i < games; ++i) {
        out << "[game" << i << ".exe]\r\nGAME_SAMPLING=16\r\nBODY_MODE=1\r\nCHAIR_MODE=1\r\n"
            << "GAME_D_TIME=0\r\n";
    }
}

// What a start does with the file: the review of every line, the hardware records, and one
// game's record per hundred sections (the games of the installed addons).
std::uint64_t LinesForStart(int games) {
    testing::TempFolder dir;
    const auto file = dir.path() / "Setting.ini";
    WriteLargeSettingFile(file, games);
    const std::uint64_t before = IniDocument::LinesVisited();
    ReviewSettingFile(file);
    CIniFileComSetting com;
    ComSetting c{};
    EXPECT_EQ(com.BuildPath(dir.path()), 1);
    EXPECT_EQ(com.Load(&c), 1);
    EXPECT_EQ(c.TYPE, 1);
    CIniFileSetting gameFile;
    EXPECT_EQ(gameFile.BuildPath(dir.path()), 1);
    const tagSETTING_DATA defaults{};
    for (int i = 0; i < games; i += 100) {
        tagSETTING_DATA s{};
        const std::u16string section = u"game" + platform::Utf8ToUtf16(std::to_string(i)) + u".exe";
        EXPECT_EQ(gameFile.Load(section.c_str(), &s, &defaults), 1);
        EXPECT_EQ(s.game.GAME_SAMPLING, 16);
    }
    return IniDocument::LinesVisited() - before;
}

TEST(LargeSettingsFileTest, StartUpReadsStayLinearInTheNumberOfSections) {
    const std::uint64_t small = LinesForStart(4000);
    const std::uint64_t large = LinesForStart(16000);
    EXPECT_GT(large, 3 * small) << "the count follows the file";
    EXPECT_LT(large, 5 * small) << "quadratic work would be about 16 times";
}

}  // namespace
}  // namespace settings
