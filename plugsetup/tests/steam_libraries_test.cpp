/*
 * Tests reading Steam's library lists and resolving folder names on disk. QuotedTexts pulls every
 * complete quoted text out of VDF-style text. SteamLibraryFolders merges the Steam roots with the
 * listed libraries into each library's common folder, listing each folder once. MatchEntry and
 * MatchRelative prefer a name's exact spelling and fall back to one differing only in case. Every
 * test builds its own FakeSteam tree.
 */
#include "plugsetup/steam_libraries.h"

#include <gtest/gtest.h>

#include "fake_steam.h"
#include "plugsetup/folder_match.h"

namespace plugsetup {
namespace {

using plugsetup_test::FakeSteam;
namespace fs = std::filesystem;

// A doubled backslash inside quotes becomes a single one, an unpaired quote is dropped, and a
// quote left open at a line break yields nothing.
TEST(QuotedTexts, EveryQuotedTextOfEveryLineIsACandidate) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"\"1\"\t\t\"/games/a\"\n", {"1", "/games/a"}},
        {"\t\t\"path\"\t\t\"/games/b\"\r\n\"label\" \"\"", {"path", "/games/b", "label", ""}},
        {"\"D:\\\\Steam Library\"", {"D:\\Steam Library"}},
        {"\"a\\\\\\\\b\"", {"a\\\\b"}},
        {"\"open\" \"unpaired", {"open"}},
        {"no quotes\n{\n}\n", {}},
        {"\"line\nbreak\"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedTexts(c.text), c.expected) << c.text;
}

TEST(SteamLibraryFolders, RootsFirstThenListedLibrariesOnceEach) {
    FakeSteam steam;
    // A relative text naming a folder that exists in the current folder is still no library.
    const fs::path cwd = fs::current_path();
    // The current folder moves into the fake tree, so the relative "path" entry names a folder
    // that really exists; it must still be ignored. The original folder is restored afterwards.
    fs::current_path(steam.root());
    fs::create_directories(steam.root() / "path" / "steamapps" / "common");

    const std::vector<fs::path> expected = {
        steam.FirstLibrary(),  // the same folder as ~/.local/share/Steam's, found once
        steam.FlatpakRoot() / "steamapps" / "common",
        steam.SecondLibrary(),  // listed in both files
    };
    EXPECT_EQ(SteamLibraryFolders(steam.home()), expected);
    fs::current_path(cwd);

    EXPECT_EQ(SteamRoots(steam.home()).front(), steam.home() / ".steam" / "steam");
    // A home folder with no Steam in it gives no libraries.
    EXPECT_TRUE(SteamLibraryFolders(steam.root() / "nobody").empty());
}

TEST(SteamLibraryFolders, ALibraryListedOnlyInTheFlatpakListIsFound) {
    FakeSteam steam;
    const fs::path third = steam.root() / "games" / "Third";
    fs::create_directories(third / "steamapps" / "common");
    FakeSteam::Write(steam.FlatpakRoot() / "config" / "libraryfolders.vdf",
                     "\"libraryfolders\" { \"2\" { \"path\" \"" + third.string() + "\" } }\n");
    const auto found = SteamLibraryFolders(steam.home());
    // Four entries: the three folders of the previous test, with the flatpak-only library last.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.back(), third / "steamapps" / "common");
}

TEST(FolderMatch, NamesMatchExactlyFirstThenIgnoringCase) {
    FakeSteam steam;
    const fs::path game = steam.FirstLibrary() / "Kart Racing Pro";
    fs::create_directories(game / "Plugins");
    fs::create_directories(steam.FirstLibrary() / "rFactor 2" / "bin64" / "PLUGINS");
    fs::create_directories(steam.FirstLibrary() / "rFactor 2" / "Bin64" / "plugins");

    EXPECT_EQ(MatchEntry(steam.FirstLibrary(), "Kart Racing pro"), game);
    EXPECT_EQ(MatchEntry(steam.FirstLibrary(), "Nowhere"), steam.FirstLibrary() / "Nowhere");
    EXPECT_EQ(MatchRelative(game, u"plugins"), game / "Plugins");
    EXPECT_EQ(MatchRelative(steam.FirstLibrary() / "rFactor 2", u"Bin64\\plugins"),
              steam.FirstLibrary() / "rFactor 2" / "Bin64" / "plugins")
        << "the exact spelling wins over other cases";
    EXPECT_EQ(MatchRelative(game, u"BIN\\win_x64\\plugins"), game / "BIN" / "win_x64" / "plugins")
        << "missing components keep the table's spelling";
    // Leading, doubled and trailing backslashes in the table's path are skipped, and the remaining
    // component still matches case-insensitively.
    EXPECT_EQ(MatchRelative(game, u"\\\\plugins\\"), game / "Plugins");
}

}  // namespace
}  // namespace plugsetup
