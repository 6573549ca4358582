/*
 * Drives Installer end to end against a FakeSteam home. Each test ships plug-ins and creates game
 * folders on disk, builds an installer the way the program does at start, and checks states, rows,
 * the files copied or removed and the exact error messages. Library order and case-insensitive
 * matching are exercised through real folders.
 */
#include "plugsetup/installer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "fake_steam.h"
#include "platform/text.h"
#include "plugsetup/steam_libraries.h"

namespace plugsetup {
namespace {

using plugsetup_test::FakeSteam;
namespace fs = std::filesystem;

// Row ids in GameTable, so the tests can read by game name.
enum : int {
    kRFactor2x86 = 2,
    kRFactor2x64 = 3,
    kGtr2 = 6,
    kEts2x64 = 9,
    kKartRacingPro = 10,
    kAtsX64 = 12,
    kMxBikesX86 = 13,
    kMxBikesX64 = 14,
};

std::string Utf8(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

// The action text depends only on the row state; passing true for the folder flag changes nothing
// but the path colour.
std::string Action(const Installer& installer, int id) {
    return Utf8(std::u16string(RowLookOf(installer.RowOf(id), true).action));
}

class InstallerTest : public ::testing::Test {
  protected:
    // Built as at start: the fake home's libraries, then the remembered paths, then one full scan.
    // Without a settings file the games are found through the libraries.
    Installer Make() {
        Installer installer(steam_.PluginsDir(), SteamLibraryFolders(steam_.home()));
        installer.LoadInstallPaths(SettingsFile());
        installer.ScanAll();
        return installer;
    }
    fs::path SettingsFile() const { return steam_.SettingsDir() / kSettingsFileName; }
    FakeSteam steam_;
};

TEST_F(InstallerTest, StampsAreLocalModificationTimes) {
    const char* old = std::getenv("TZ");
    // TZ is saved and restored so that the zone forced here cannot leak into other tests in the
    // same process.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    FakeSteam::Write(steam_.root() / "f", "x", 1700000000);  // 2023-11-14 22:13:20 UTC
    // POSIX reads JST-9 as nine hours ahead of UTC, so 22:13:20 becomes 07:13:20 on the following
    // day.
    EXPECT_EQ(FileStampText(steam_.root() / "f"), "20231115-071320");
    EXPECT_EQ(FileStampText(steam_.root() / "none"), "");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(InstallerTest, KartRacingProIsInstalledUnderItsOwnNameAndCaseIsIgnored) {
    steam_.Ship("plugin_krp_x64.dll");
    // Steam spells the folder differently from the table ("Kart Racing pro").
    const fs::path game = steam_.SecondLibrary() / "Kart Racing Pro";
    // The plug-in folder also differs in case from the table's plugins and is still found.
    fs::create_directories(game / "Plugins");
    Installer installer = Make();
    EXPECT_EQ(installer.State(kKartRacingPro).installPath, game);
    EXPECT_EQ(Action(installer, kKartRacingPro), "Install");

    EXPECT_EQ(installer.Install(kKartRacingPro), std::nullopt);
    // The copy takes the row's installedAs name, not the shipped name.
    EXPECT_TRUE(fs::is_regular_file(game / "Plugins" / "plugin_krp_x64.dlo"));
    EXPECT_FALSE(fs::exists(game / "Plugins" / "plugin_krp_x64.dll"));
    EXPECT_EQ(Action(installer, kKartRacingPro), "OK");
    // Equal stamps mean the copy kept the shipped file's modification time to the second.
    EXPECT_EQ(installer.State(kKartRacingPro).installedStamp,
              installer.State(kKartRacingPro).sourceStamp);

    // Touching the shipped file asks for an update; updating makes the row OK again.
    FakeSteam::SetMtime(steam_.PluginsDir() / "plugin_krp_x64.dll", 1700000100);
    // The rescan sees the source a hundred seconds newer than the copy, so the stamp texts differ.
    installer.Rescan(kKartRacingPro);
    EXPECT_EQ(installer.RowOf(kKartRacingPro), RowState::kUpdate);
    EXPECT_EQ(installer.Install(kKartRacingPro), std::nullopt);
    EXPECT_EQ(installer.RowOf(kKartRacingPro), RowState::kOk);

    EXPECT_EQ(installer.Uninstall(kKartRacingPro), std::nullopt);
    EXPECT_FALSE(fs::exists(game / "Plugins" / "plugin_krp_x64.dlo"));
    EXPECT_EQ(installer.RowOf(kKartRacingPro), RowState::kNotInstalled);
}

TEST_F(InstallerTest, MxBikesGetsBothBuildsSideBySideInItsPluginsFolder) {
    // The build's output: the 32-bit plug-in in Plugins, the 64-bit one of the same name in x64.
    steam_.Ship("plugin_mxb.dlo", 1700000000);
    fs::create_directories(steam_.PluginsDir() / "x64");
    // The 64-bit build is two hundred seconds newer, so a row compared against the wrong file
    // would show Update.
    steam_.Ship("x64/plugin_mxb.dlo", 1700000200);
    const fs::path game = steam_.SecondLibrary() / "MX Bikes";
    fs::create_directories(game / "plugins");
    Installer installer = Make();
    for (int id : {kMxBikesX86, kMxBikesX64}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(installer.State(id).installPath, game);
        EXPECT_EQ(Action(installer, id), "Install");
    }

    // InstallAll reaches both rows, since each is in the not-installed state.
    EXPECT_TRUE(installer.InstallAll().empty());
    const fs::path x86 = game / "plugins" / "plugin_mxb.dlo";
    const fs::path x64 = game / "plugins" / "plugin_mxb_x64.dlo";
    ASSERT_TRUE(fs::is_regular_file(x86));
    ASSERT_TRUE(fs::is_regular_file(x64));
    EXPECT_EQ(FileStampText(x86), FileStampText(steam_.PluginsDir() / "plugin_mxb.dlo"));
    EXPECT_EQ(FileStampText(x64), FileStampText(steam_.PluginsDir() / "x64" / "plugin_mxb.dlo"));
    EXPECT_NE(FileStampText(x86), FileStampText(x64));
    // Installing one build never makes the other row out of date.
    for (int id : {kMxBikesX86, kMxBikesX64})
        EXPECT_EQ(installer.RowOf(id), RowState::kOk) << id;

    // Removing one build leaves the other's file in place, because the two installed names differ.
    EXPECT_EQ(installer.Uninstall(kMxBikesX64), std::nullopt);
    EXPECT_FALSE(fs::exists(x64));
    EXPECT_TRUE(fs::exists(x86));
    EXPECT_EQ(installer.RowOf(kMxBikesX86), RowState::kOk);
}

TEST_F(InstallerTest, PluginFoldersAreCreatedOnlyWhereTheTableAllows) {
    steam_.Ship("plugin_uts2_x64.dll");
    steam_.Ship("plugin_rf2.dll");
    steam_.Ship("plugin_rf2_x64.dll");
    const fs::path ats = steam_.FirstLibrary() / "American Truck Simulator";
    fs::create_directories(ats / "bin" / "win_x64");
    const fs::path rf2 = steam_.FirstLibrary() / "rFactor 2";
    fs::create_directories(rf2 / "Bin32");
    fs::create_directories(rf2 / "Bin64");
    Installer installer = Make();

    // win_x64 exists but plugins does not, and row 12 allows creating it.
    EXPECT_EQ(installer.RowOf(kAtsX64), RowState::kPluginFolderCreatable);
    EXPECT_EQ(installer.Install(kAtsX64), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(ats / "bin" / "win_x64" / "plugins" / "plugin_ats_x64.dll"));
    EXPECT_EQ(installer.RowOf(kAtsX64), RowState::kOk);

    // Row 3 lacks its Bin64/plugins in the same way, but the table forbids creating it, so it
    // shows not found.
    EXPECT_EQ(installer.RowOf(kRFactor2x64), RowState::kPluginFolderNotCreatable);
    EXPECT_EQ(Action(installer, kRFactor2x64), "not found");
    // Each of the two folder states has its own title colour.
    EXPECT_EQ(RowLookOf(installer.RowOf(kRFactor2x64), true).titleColour, 0xFF99FFu);
    EXPECT_EQ(installer.RowOf(kRFactor2x86), RowState::kPluginFolderCreatable);
    EXPECT_EQ(Action(installer, kRFactor2x86), "Install");
    EXPECT_EQ(RowLookOf(installer.RowOf(kRFactor2x86), true).titleColour, 0x99CCFFu);

    // Installing all creates rFactor 2's 32-bit folder and passes over the 64-bit row.
    EXPECT_TRUE(installer.InstallAll().empty());
    EXPECT_TRUE(fs::is_regular_file(rf2 / "Bin32" / "plugins" / "plugin_rf2.dll"));
    EXPECT_FALSE(fs::exists(rf2 / "Bin64" / "plugins"));
    EXPECT_EQ(installer.RowOf(kRFactor2x64), RowState::kPluginFolderNotCreatable);

    // Only the last folder is made: a missing bin\win_x64 is a CreateDirectory error.
    fs::create_directories(steam_.FirstLibrary() / "Euro Truck Simulator 2");
    steam_.Ship("plugin_uts2_x64.dll");
    // With only the game folder present, the matcher appends bin/win_x64/plugins as spelled, and
    // the scan sees a creatable folder.
    installer.Rescan(kEts2x64);
    const auto failure = installer.Install(kEts2x64);
    ASSERT_TRUE(failure.has_value());
    // MakeFolder creates the last component only, so the missing parents make it fail.
    EXPECT_EQ(Utf8(*failure).rfind("CreateDirectory error:2\n", 0), 0u) << Utf8(*failure);
    EXPECT_NE(Utf8(*failure).find("win_x64/plugins"), std::string::npos);
    // The failed row is unchanged after the final rescan.
    EXPECT_EQ(installer.RowOf(kEts2x64), RowState::kPluginFolderCreatable);
}

TEST_F(InstallerTest, RowsWithoutASourceOrAGameOnlyRescan) {
    fs::create_directories(steam_.FirstLibrary() / "GTR 2 - FIA GT Racing Game" / "plugins");
    Installer installer = Make();
    // The game folder is there, but without the shipped plug-in the source check wins.
    EXPECT_EQ(installer.RowOf(kGtr2), RowState::kSourceMissing);
    EXPECT_EQ(RowLookOf(installer.RowOf(kGtr2), true).stampColour, 0xB4B4B4u);
    // Install then only rescans: no failure is reported and nothing is copied.
    EXPECT_EQ(installer.Install(kGtr2), std::nullopt);
    EXPECT_TRUE(fs::is_empty(steam_.FirstLibrary() / "GTR 2 - FIA GT Racing Game" / "plugins"));

    steam_.Ship("plugin_rf1.dll");
    // Shipping plugin_rf1.dll gives row 0 a source, but no rFactor folder exists.
    installer.Rescan(0);
    EXPECT_EQ(installer.RowOf(0), RowState::kInstallPathMissing);
    const RowLook look = RowLookOf(installer.RowOf(0), false);
    EXPECT_EQ(look.pathColour, 0xB4B4B4u);
    EXPECT_EQ(installer.Install(0), std::nullopt);
    // InstallAll skips row 0; GTR2, which shares plugin_rf1.dll and has its plugins folder, is now
    // installed without error.
    EXPECT_TRUE(installer.InstallAll().empty());
    EXPECT_EQ(installer.Uninstall(0), std::nullopt);
}

TEST_F(InstallerTest, StoredPathsThatAreGoneFallBackToTheFirstLibraryOrAreSavedEmpty) {
    const fs::path mine = steam_.root() / "elsewhere" / "rFactor 2";
    fs::create_directories(mine);
    const fs::path listed = steam_.SecondLibrary() / "Kart Racing pro";
    fs::create_directories(listed);
    fs::create_directories(steam_.SettingsDir());
    // Row 2 remembers a folder outside every library, row 10 a vanished one, and row 12 a vanished
    // one for a game found nowhere.
    FakeSteam::Write(SettingsFile(), "[2]\nINSTALL_PATH_TITLE=" + mine.string() +
                                         "\n[10]\nINSTALL_PATH_TITLE=/gone/Kart\n"
                                         "[12]\nINSTALL_PATH_TITLE=/gone/ATS\n");
    Installer installer = Make();
    EXPECT_EQ(installer.State(kRFactor2x86).installPath, mine) << "a folder outside Steam";
    // Row 10 falls back to the library match; row 12 finds none and stays empty.
    EXPECT_EQ(installer.State(kKartRacingPro).installPath, listed);
    EXPECT_TRUE(installer.State(kAtsX64).installPath.empty());

    installer.SetInstallPath(kRFactor2x64, mine);
    // Saving writes the scanned folders, so row 10 is stored as listed and row 12 as empty.
    ASSERT_TRUE(installer.SaveInstallPaths(SettingsFile()));
    // With no libraries, the reloaded paths alone must find the games.
    Installer again(steam_.PluginsDir(), {});
    again.LoadInstallPaths(SettingsFile());
    again.ScanAll();
    EXPECT_EQ(again.State(kRFactor2x64).installPath, mine);
    EXPECT_EQ(again.State(kKartRacingPro).installPath, listed);
    EXPECT_TRUE(again.State(kAtsX64).installPath.empty());
    EXPECT_EQ(again.FindGameFolders(kKartRacingPro), std::vector<fs::path>{});
    // Only the first installer has libraries to search.
    EXPECT_EQ(installer.FindGameFolders(kKartRacingPro), std::vector<fs::path>{listed});
}

// A plug-in folder that refuses the copy: the message names the folder, the row shows what the
// rescan finds, and nothing else changed.
TEST_F(InstallerTest, AFailedCopyGivesTheCopyFileMessage) {
    steam_.Ship("plugin_rf1.dll");
    const fs::path plugins = steam_.FirstLibrary() / "rFactor" / "plugins";
    fs::create_directories(plugins);
    Installer installer = Make();
    ASSERT_EQ(installer.RowOf(0), RowState::kNotInstalled);

    // A folder standing under the plug-in's name cannot be replaced, even by root.
    fs::create_directory(plugins / "plugin_rf1.dll");
    // The scan counts the folder as an installed entry.
    installer.Rescan(0);
    auto failure = installer.Install(0);
    ASSERT_TRUE(failure.has_value());
    // The message ends with the plug-in folder, not the file.
    EXPECT_EQ(Utf8(*failure), "CopyFile error:21\nIs a directory\n" + plugins.string());
    // The directory is still there after the failed copy, and its stamp differs from the source's.
    EXPECT_EQ(installer.RowOf(0), RowState::kUpdate);
    auto removal = installer.Uninstall(0);
    ASSERT_TRUE(removal.has_value());
    EXPECT_EQ(Utf8(*removal).rfind("DeleteFile error:21\n", 0), 0u);
    // Only row 0 fails; GTR2 shares the source but has no game folder in this home.
    EXPECT_EQ(installer.InstallAll().size(), 1u) << "installing all reports the failure";
    fs::remove(plugins / "plugin_rf1.dll");

    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop writes";
    // The owner may list and enter the folder but not create files in it.
    fs::permissions(plugins, fs::perms::owner_read | fs::perms::owner_exec);
    failure = installer.Install(0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(Utf8(*failure).rfind("CopyFile error:13\n", 0), 0u) << Utf8(*failure);
    // Nothing was created, so the row is back to not installed.
    EXPECT_EQ(installer.RowOf(0), RowState::kNotInstalled);
    EXPECT_TRUE(fs::is_empty(plugins));
}

}  // namespace
}  // namespace plugsetup
